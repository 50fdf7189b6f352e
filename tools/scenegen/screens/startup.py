"""Build index 0: the start-up loading screen. `loading` hands over to "mainmenu" after 3 s."""
from sg.core import Node, Scene
from sg import ui


def build():
    s = Scene("startup", ambient=1.0, sky="sky_day")
    s.add(Node("Splash").comp("loading"))
    canvas = s.add(Node("Canvas"))
    art = canvas.add(ui.panel("Art", 0, color=(0.95, 0.72, 0.1), alpha=1.0))
    # The bus picture between the title and the loading line, so the white title never sits on it.
    bus = canvas.add(Node("BusIcon"))
    bus.comps.append(ui.rect((0.5, 0.55), (0, 0), (340, 240), (1, 1, 1), 0.0, icon="bus", layer=1))
    canvas.add(ui.text("Title", "City Bus Driver", anchor=(0.5, 0.2), size=(800, 100), font=64, layer=1))
    canvas.add(ui.text("Loading", "Loading…", anchor=(0.5, 0.8), size=(400, 60), font=32, layer=1))
    return s
