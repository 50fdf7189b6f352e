/*
 * Keeps one shared sound director, repeats the reverse sound, and binds the director's fields and
 * ops to the names used from outside. ReverseSound starts the sequence that plays the sound,
 * waits, and then starts a fresh run of itself by name. The loop has no end condition of its own,
 * so it goes on until something else stops it.
 */
#include "game/controls/music_cntrl.h"

namespace game {

void MusicCntrl::start() {
    // First come, first served: a later director never replaces a live one.
    if (!instance) instance = this;
}

void MusicCntrl::ReverseSound() {
    // This name, the op registered in describe and the text with which the loop restarts itself
    // are the same; change all three together.
    start_sequence(ReverseSound_Conti(), "ReverseSound_Conti");
}

// The seven seconds count from the play call, not from the end of the sound, so the plays fall at
// about 0, 7 and 14 seconds.
engine::Sequence MusicCntrl::ReverseSound_Conti() {
    play(reversesound);
    co_await engine::wait(7.0);
    // A fresh run each time keeps every loop's frame small, however long it repeats. Started by
    // name, as the scene starts it: the coroutine never calls itself.
    start_sequence("ReverseSound_Conti");
}

// The strings repeat the members' exact spelling, odd ones such as "righttindicatorON" included.
// They are plain text: renaming a member doesn't change its string, and changing a string breaks
// whatever looks it up by the old one.
void MusicCntrl::describe(engine::Schema<MusicCntrl>& s) {
    // Bound as a static field because the reference belongs to the class, not to one director.
    s.static_field("instance", &MusicCntrl::instance);
    s.field("source", &MusicCntrl::source);
    s.field("doorSound", &MusicCntrl::doorSound);
    s.field("reversesound", &MusicCntrl::reversesound);
    s.field("stopvoice", &MusicCntrl::stopvoice);
    s.field("horn1", &MusicCntrl::horn1);
    s.field("horn2", &MusicCntrl::horn2);
    s.field("stopTolisten", &MusicCntrl::stopTolisten);
    s.field("otherdriver", &MusicCntrl::otherdriver);
    s.field("stopforstudent", &MusicCntrl::stopforstudent);
    s.field("doorOpen", &MusicCntrl::doorOpen);
    s.field("doorclose", &MusicCntrl::doorclose);
    s.field("leftindicatorON", &MusicCntrl::leftindicatorON);
    s.field("leftindicatorOFF", &MusicCntrl::leftindicatorOFF);
    s.field("righttindicatorON", &MusicCntrl::righttindicatorON);
    s.field("righttindicatorOFF", &MusicCntrl::righttindicatorOFF);
    s.field("hazardsON", &MusicCntrl::hazardsON);
    s.field("hazardsOFF", &MusicCntrl::hazardsOFF);
    s.field("cameraChange", &MusicCntrl::cameraChange);
    s.field("openBusDoor", &MusicCntrl::openBusDoor);
    s.field("openDoorTOgetoff", &MusicCntrl::openDoorTOgetoff);

    s.op("DoorSound", &MusicCntrl::DoorSound);
    s.op("ReverseSound", &MusicCntrl::ReverseSound);
    s.op("ReverseSound_Conti", &MusicCntrl::ReverseSound_Conti);
    s.op("StopVoice", &MusicCntrl::StopVoice);
    s.op("Horn1", &MusicCntrl::Horn1);
    s.op("Horn2", &MusicCntrl::Horn2);
    s.op("StopToListen", &MusicCntrl::StopToListen);
    s.op("OtherDriverSpeaking", &MusicCntrl::OtherDriverSpeaking);
    s.op("StopForStudents", &MusicCntrl::StopForStudents);
    s.op("LeftIndicatorON", &MusicCntrl::LeftIndicatorON);
    s.op("LeftIndicatorOFF", &MusicCntrl::LeftIndicatorOFF);
    s.op("RightIndicatorON", &MusicCntrl::RightIndicatorON);
    s.op("RightIndicatorOFF", &MusicCntrl::RightIndicatorOFF);
    s.op("DoorOpen", &MusicCntrl::DoorOpen);
    s.op("DoorClose", &MusicCntrl::DoorClose);
    s.op("CameraChange", &MusicCntrl::CameraChange);
    s.op("HazardsON", &MusicCntrl::HazardsON);
    s.op("HazardsOFF", &MusicCntrl::HazardsOFF);
    s.op("OpenTheBusDoor", &MusicCntrl::OpenTheBusDoor);
    s.op("OpenDoorToGetOf", &MusicCntrl::OpenDoorToGetOf);
}

ENGINE_REGISTER(MusicCntrl);

} // namespace game
