// Runs the Khronos glTF validator over every .glb of a folder: node validate.js DIR
// Fails on any error; warnings are listed, and fail too unless they are ones we accept:
// NODE_SKINNED_MESH_NON_ROOT (the riders' mesh sits under their rig; glTF ignores that node's
// transform for skinned meshes and so does the game, the joints carry the placement).
const validator = require('gltf-validator');
const fs = require('fs');
const path = require('path');

const ACCEPTED = new Set(['NODE_SKINNED_MESH_NON_ROOT']);

(async () => {
    const dir = process.argv[2];
    if (!dir || dir === '--help' || dir === '-h') {
        console.log('usage: node validate.js MODELS_DIR   (the glTF validator over every .glb file)');
        process.exit(dir ? 0 : 2);
    }
    let bad = 0;
    const files = fs.readdirSync(dir).filter((f) => f.endsWith('.glb')).sort();
    for (const f of files) {
        const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(path.join(dir, f))),
                                                     {maxIssues: 100});
        const worst = report.issues.messages.filter((m) => m.severity <= 1 && !ACCEPTED.has(m.code));
        if (worst.length) {
            bad++;
            for (const m of worst) console.log(`${f}: ${m.code} at ${m.pointer}: ${m.message}`);
        }
    }
    console.log(`validate: ${files.length} file(s), ${bad} with errors or warnings`);
    process.exit(bad ? 1 : 0);
})();
