"""Build index 2: "MainMenu1", reached from the complete panel's Garage button."""
from sg.core import Comp, Node, Scene
from sg import ui
from sg.kit import bind


def build():
    s = Scene("MainMenu1", ambient=1.0, sky="sky_day")
    menu = s.add(Node("Menu"))
    s.add(Node("Music").comp("AudioSource", clip="menu_music", volume=1.0, loop=True, play_on_enable=True))
    canvas = s.add(Node("Canvas"))
    canvas.add(ui.panel("Background", 0, color=(0.15, 0.35, 0.3), alpha=1.0))

    def M(op):
        return [bind(menu, "MainMenu1", op)]

    canvas.add(ui.text("Title", "Garage", anchor=(0.5, 0.15), size=(600, 90), font=60, layer=1))
    cash = canvas.add(ui.cash_counter())
    ui.front_buttons(canvas, M("play"), M("setting"), M("exitbtn"), M("more"), M("rateus"), M("pp"),
                     rate_name="Rate")

    exitp = canvas.add(ui.panel("ExitPanel", 5, active=False))
    exitp.add(ui.text("Question", "Leave the game?", anchor=(0.5, 0.35), size=(600, 80), font=44, layer=5))
    exitp.add(ui.button("Yes", "Yes", M("yes"), anchor=(0.5, 0.6), offset=(-130, 0), layer=5, color=(0.7, 0.2, 0.2)))
    exitp.add(ui.button("No", "No", M("no"), anchor=(0.5, 0.6), offset=(130, 0), layer=5))

    st = canvas.add(ui.panel("SettingPanel", 5, active=False))
    st.add(ui.text("Title", "Settings", anchor=(0.5, 0.2), size=(400, 70), font=44, layer=5))
    # Each button shows what a press does: "Sound off" a silenced speaker.
    st.add(ui.button("MusicOff", "Sound off", M("musicOfff"), anchor=(0.5, 0.45), size=(220, 64), icon="speaker_off",
                     layer=5))
    st.add(ui.button("MusicOn", "Sound on", M("musicon"), anchor=(0.5, 0.45), size=(220, 64), icon="speaker",
                     layer=5, active=False))
    st.add(ui.button("Close", "Close", M("settingclose"), anchor=(0.5, 0.75), layer=5, color=(0.7, 0.2, 0.2)))

    menu.comp("MainMenu1", exitpanel=exitp, Settingpannel=st, musicOn=st.child("MusicOn"),
              musicOff=st.child("MusicOff"), TotalCoins=Comp(cash, "Text"),
              moreUrl="https://store.example.com/developer?id=Studio+Games",
              privacyUrl="https://studio.example.com/privacy",
              storeDetailsUrl="https://store.example.com/details", applicationId="com.studio.busgame")
    return s
