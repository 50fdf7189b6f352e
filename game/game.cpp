// The game's behaviours register themselves with the engine from their own files; this file
// keeps the game library non-empty while subsystems are added.
