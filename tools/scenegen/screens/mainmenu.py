"""Build index 1: "mainmenu", the level selection hub (LevelSelection)."""
import textwrap

from sg.core import Comp, Node, Scene
from sg import ui
from sg.kit import bind

LEVEL_NAMES = ["First run", "Students crossing", "Story, two stops", "Morning boarding",
               "The child and the other driver", "Harbour road", "Flagged down", "Ducks",
               "Story and the late riders", "Last round"]


def build():
    s = Scene("mainmenu", ambient=1.0, sky="sky_day")
    hub = s.add(Node("Hub"))
    music = s.add(Node("Music").comp("AudioSource", clip="menu_music", volume=1.0, loop=True, play_on_enable=True))
    canvas = s.add(Node("Canvas"))
    canvas.add(ui.panel("Background", 0, color=(0.18, 0.42, 0.7), alpha=1.0))

    def H(op, arg=None):
        return [bind(hub, "LevelSelection", op, arg)]

    main = canvas.add(Node("MainPanel"))
    main.add(ui.text("Title", "City Bus Driver", anchor=(0.5, 0.15), size=(800, 90), font=60, layer=1))
    ui.front_buttons(main, H("play"), H("setting"), H("exit"), H("More"), H("Rate_Us"), H("Privacy"))
    main.add(ui.button("Promo", "Try our truck game", H("Ad", "https://store.example.com/details?id=com.studio.trucks"),
                       anchor=(1, 0.4), offset=(-150, 0), size=(240, 160), color=(0.95, 0.6, 0.1), icon="truck",
                       font=22, layer=1))
    # The garage (the shop) mirrors the promotion tile on the left: what the levels pay buys a bus.
    main.add(ui.button("Garage", "Garage", H("Garage"), anchor=(0, 0.4), offset=(150, 0), size=(240, 160),
                       color=(0.2, 0.55, 0.45), icon="garage", font=26, layer=1))

    mode = canvas.add(ui.panel("ModePanel", 2, active=False))
    mode.add(ui.text("Title", "Choose a mode", anchor=(0.5, 0.2), size=(600, 80), font=48, layer=2))
    mode.add(ui.button("Career", "Career", H("career_mode"), anchor=(0.5, 0.5), size=(300, 90), font=36, layer=2))
    mode.add(ui.button("Back", "Back", H("back_mood"), anchor=(0, 0), offset=(100, 50), size=(140, 56), layer=2))

    levels = canvas.add(ui.panel("LevelPanel", 2, active=False))
    levels.add(ui.text("Title", "Select a level", anchor=(0.5, 0.1), size=(600, 70), font=44, layer=2))
    level_buttons, play_icons, done_icons = [], [], []
    for i in range(10):
        col, row = i % 5, i // 5
        b = levels.add(ui.button(f"Level{i + 1}", None, H("SelectLevel", i), anchor=(0.5, 0.38 + 0.3 * row),
                                 offset=(-440 + 220 * col, 0), size=(180, 150), color=(0.95, 0.75, 0.15), layer=2,
                                 interactable=(i == 0)))
        # The working titles run long: laid out on lines of ~16 characters so they keep a readable size.
        name = "\n".join(textwrap.wrap(LEVEL_NAMES[i], 16))
        b.add(ui.text("Label", f"{i + 1}\n{name}", anchor=(0.5, 0.38 + 0.3 * row),
                      offset=(-440 + 220 * col, 32), size=(176, 84), font=18, color=(0.1, 0.1, 0.1), layer=3))
        if i > 0:
            lock = b.add(Node("Lock"))
            lock.comps.append(ui.rect((0.5, 0.38 + 0.3 * row), (-440 + 220 * col, -10), (60, 60), (0.1, 0.1, 0.1),
                                      0.8, icon="lock", layer=4))
            level_buttons.append(b)
        play = b.add(Node("Play"))
        play.comps.append(ui.rect((0.5, 0.38 + 0.3 * row), (-440 + 220 * col + 65, -55), (40, 40), (0.2, 0.7, 0.3),
                                  1.0, icon="play", layer=4))
        play_icons.append(play)
        # A tick on a completed level, where its play badge was.
        done = b.add(Node("Done", active=False))
        done.comps.append(ui.rect((0.5, 0.38 + 0.3 * row), (-440 + 220 * col + 65, -55), (40, 40), (0.15, 0.6, 0.25),
                                  1.0, icon="check", layer=4))
        done_icons.append(done)
    levels.add(ui.button("Back", "Back", H("back_Level"), anchor=(0, 0), offset=(100, 50), size=(140, 56), layer=2))

    exitp = canvas.add(ui.panel("ExitPanel", 5, active=False))
    exitp.add(ui.text("Question", "Leave the game?", anchor=(0.5, 0.35), size=(600, 80), font=44, layer=5))
    exitp.add(ui.button("Yes", "Yes", H("quit"), anchor=(0.5, 0.6), offset=(-130, 0), layer=5, color=(0.7, 0.2, 0.2)))
    exitp.add(ui.button("No", "No", H("exitclose"), anchor=(0.5, 0.6), offset=(130, 0), layer=5))

    st = canvas.add(ui.panel("Settings", 5, active=False))
    st.add(ui.text("Title", "Settings", anchor=(0.5, 0.1), size=(400, 70), font=44, layer=5))
    sound_row = 0.3
    st.add(ui.text("SoundLabel", "Sound", anchor=(0.5, sound_row), offset=(-380, 0), size=(200, 50), layer=5))
    snd = st.add(Node("Sound"))
    snd.comps.append(ui.rect((0.5, sound_row), (-60, 0), (360, 30), (0.9, 0.9, 0.9), 1.0, layer=5))
    snd.comps.append({"type": "Slider", "min": 0, "max": 1, "value": 1})
    # Each button shows what a press does: "Sound off" a silenced speaker.
    st.add(ui.button("MusicOff", "Sound off", H("musicOfff"), anchor=(0.5, sound_row), offset=(280, 0),
                     size=(180, 56), icon="speaker_off", layer=5))
    st.add(ui.button("MusicOn", "Sound on", H("musicOnn"), anchor=(0.5, sound_row), offset=(280, 0),
                     size=(180, 56), icon="speaker", layer=5, active=False))
    st.add(ui.text("MusicLabel", "Music", anchor=(0.5, 0.42), offset=(-380, 0), size=(200, 50), layer=5))
    mus = st.add(Node("Music"))
    mus.comps.append(ui.rect((0.5, 0.42), (-60, 0), (360, 30), (0.9, 0.9, 0.9), 1.0, layer=5))
    mus.comps.append({"type": "Slider", "min": 0, "max": 1, "value": 1})
    st.add(ui.text("ControlsLabel", "Controls", anchor=(0.5, 0.58), size=(300, 50), layer=5))
    marks = []
    for k, (nm, lb, icon) in enumerate((("Buttons", "Buttons", "arrows"), ("Tilt", "Tilt", "tilt"),
                                         ("Wheel", "Wheel", "wheel"), ("Joystick", "Joystick", "joystick"))):
        # Right of the rectangle ad the dialog shows bottom left (x < 300 from y 470 down).
        b = st.add(ui.button(nm, lb, H("SetMobileController", k), anchor=(0.5, 0.7), offset=(-235 + 205 * k, 0),
                             size=(190, 64), icon=icon, layer=5))
        # The chosen scheme: a bright frame round its button (drawn under it) and a tick.
        mark = st.add(Node(nm + "Chosen", active=False))
        mark.comps.append(ui.rect((0.5, 0.7), (-235 + 205 * k, 0), (202, 76), (1.0, 0.85, 0.2), 1.0, layer=5))
        mark.add(Node("Tick", comps=[ui.rect((0.5, 0.7), (-235 + 205 * k + 88, -30), (30, 30), (0.15, 0.6, 0.25),
                                             1.0, icon="check", layer=6)]))
        st.children.remove(mark)
        st.children.insert(st.children.index(b), mark)
        marks.append(mark)
    st.add(ui.button("Close", "Close", H("settingclose"), anchor=(0.5, 0.88), layer=5, color=(0.7, 0.2, 0.2)))

    loading = canvas.add(ui.panel("Loading", 40, alpha=0.95, active=False))
    loading.add(ui.text("Text", "Loading…", anchor=(0.5, 0.5), font=40, layer=40))

    hub.comp("LevelSelection", LevelButton=level_buttons, Playicon=play_icons, Doneicon=done_icons, mainmenu=main, modePanel=mode,
             levelPanel=levels, exitpanel=exitp, settings=st, musicoff=st.child("MusicOff"),
             musicon=st.child("MusicOn"), Loading=loading, soundSlider=Comp(snd, "Slider"),
             musicSlider=Comp(mus, "Slider"), bgMusic=Comp(music, "AudioSource"), schemeMarks=marks,
             moreUrl="https://store.example.com/developer?id=Studio+Games",
             rateUsUrl="https://store.example.com/details?id=com.studio.busgame",
             privacyUrl="https://studio.example.com/privacy")
    return s
