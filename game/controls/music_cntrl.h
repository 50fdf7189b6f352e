#pragma once
// The gameplay scene's one sound director: every effect and voice line of the game is played
// through MusicCntrl::instance as an overlapping one-shot on its single output.
#include "platform/components/audio.h"
#include "platform/core/behaviour.h"

namespace game {

class MusicCntrl : public engine::Behaviour {
public:
    // The registered director; the first live one to start keeps it.
    static inline engine::Ref<MusicCntrl> instance;

    engine::Ref<engine::AudioSource> source;
    engine::AudioClip doorSound;
    engine::AudioClip reversesound;
    engine::AudioClip stopvoice;
    engine::AudioClip horn1;
    engine::AudioClip horn2;
    engine::AudioClip stopTolisten;
    engine::AudioClip otherdriver;
    engine::AudioClip stopforstudent;
    engine::AudioClip doorOpen;
    engine::AudioClip doorclose;
    engine::AudioClip leftindicatorON;
    engine::AudioClip leftindicatorOFF;
    engine::AudioClip righttindicatorON;
    engine::AudioClip righttindicatorOFF;
    engine::AudioClip hazardsON;
    engine::AudioClip hazardsOFF;
    engine::AudioClip cameraChange;
    engine::AudioClip openBusDoor;
    engine::AudioClip openDoorTOgetoff;

    void start() override;

    void DoorSound() { play(doorSound); }
    // One more independent reverse loop per call.
    void ReverseSound();
    engine::Sequence ReverseSound_Conti();
    void StopVoice() { play(stopvoice); }
    void Horn1() { play(horn1); }
    void Horn2() { play(horn2); }
    void StopToListen() { play(stopTolisten); }
    void OtherDriverSpeaking() { play(otherdriver); }
    void StopForStudents() { play(stopforstudent); }
    void LeftIndicatorON() { play(leftindicatorON); }
    void LeftIndicatorOFF() { play(leftindicatorOFF); }
    void RightIndicatorON() { play(righttindicatorON); }
    void RightIndicatorOFF() { play(righttindicatorOFF); }
    void DoorOpen() { play(doorOpen); }
    void DoorClose() { play(doorclose); }
    void CameraChange() { play(cameraChange); }
    void HazardsON() { play(hazardsON); }
    void HazardsOFF() { play(hazardsOFF); }
    void OpenTheBusDoor() { play(openBusDoor); }
    void OpenDoorToGetOf() { play(openDoorTOgetoff); }

    static void describe(engine::Schema<MusicCntrl>& s);

private:
    // Never cuts what is already sounding; an unset clip plays nothing.
    void play(const engine::AudioClip& clip) { source->play_one_shot(clip); }
};

} // namespace game
