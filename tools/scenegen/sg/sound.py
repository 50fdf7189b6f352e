"""What the scenes sound like beyond the sound director: the bus's engine, the clicks of the menus."""
from sg.core import Comp, Node
from sg.kit import bind

CLICK_VOLUME = 0.6


def bus_engine(bus):
    """The bus's engine: silent until the engine-start key (bind its StartEngine), then a hum that
    follows the throttle until the engine stops at the level's end."""
    n = bus.add(Node("EngineSound"))
    n.comp("AudioSource", clip="engine_idle", volume=0.35, loop=True)
    n.comp("EngineSound", bus=Comp(bus, "BusController"), key_start=True)
    return n


def start_engine(engine):
    return bind(engine, "EngineSound", "StartEngine")


def click_every_button(scene, under=None):
    """Every button under `under` (default: the whole scene) clicks when pressed: one shared click
    source, bound last on each button, so the button's own bindings keep their places."""
    click = scene.add(Node("ButtonClick").comp("AudioSource", clip="button_click", volume=CLICK_VOLUME))
    for top in under or [scene.root]:
        for n in top.walk():
            for c in n.comps:
                if c["type"] == "Button":
                    c["bindings"] = list(c["bindings"]) + [bind(click, "AudioSource", "Play")]
    return click
