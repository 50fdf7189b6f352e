"""What the scenes sound like beyond the sound director: the bus on the road, the world around it
(other vehicles, crowds, ducks), the clicks of the menus. World sounds are spatial: heard from the
camera with the view, fading with distance, panned to their side."""
from sg.core import Comp, Node

CLICK_VOLUME = 0.6


def _bind(target, type_, op):
    return {"target": target, "type": type_, "op": op}


def bus_engine(bus):
    """The player's bus: the engine hum, silent until the engine-start key (bind start_engine),
    then following the throttle and the revs until the engine stops at the level's end; tyres and
    wind with the speed."""
    n = bus.add(Node("EngineSound"))
    n.comp("AudioSource", clip="engine_idle", volume=0.5, loop=True)
    tyres = n.add(Node("Tyres").comp("AudioSource", clip="tyres_road", volume=0, loop=True))
    wind = n.add(Node("Wind").comp("AudioSource", clip="wind", volume=0, loop=True))
    starter = n.add(Node("Starter").comp("AudioSource", clip="engine_start", volume=0.7))
    n.comp("EngineSound", bus=Comp(bus, "BusController"), key_start=True, idle_volume=0.5,
           tyres=Comp(tyres, "AudioSource"), wind=Comp(wind, "AudioSource"), starter=Comp(starter, "AudioSource"))
    return n


def start_engine(engine):
    return _bind(engine, "EngineSound", "StartEngine")


def vehicle_engine(bus=False, volume=0.7):
    """Another vehicle's engine, running while the vehicle is shown: a bus's deep, a car's higher."""
    return Node("Engine", pos=[0, 1, 0]).comp("AudioSource", clip="engine_idle", volume=volume, loop=True,
                                              play_on_enable=True, pitch=1.0 if bus else 1.4, spatial=True,
                                              min_distance=6, max_distance=70)


def murmur(spots):
    """People waiting together talk: the crowd loop where they stand."""
    xs, zs = [s[0] for s in spots], [s[2] for s in spots]
    centre = [sum(xs) / len(xs), 1.5, sum(zs) / len(zs)]
    return Node("Murmur", pos=centre).comp("AudioSource", clip="crowd", volume=0.5, loop=True, play_on_enable=True,
                                           spatial=True, min_distance=5, max_distance=40)


def quacks(pos):
    """The ducks crossing the road, heard where they cross."""
    return Node("Quacks", pos=pos).comp("AudioSource", clip="ducks_level8", play_on_enable=True, spatial=True,
                                        min_distance=8, max_distance=60)


def narration(clip):
    """A story's narrator: from the start of its scene, cut short when the scene is skipped."""
    return Node("Narration").comp("AudioSource", clip=clip, play_on_enable=True, stop_when_hidden=True)


def click_every_button(scene, under=None):
    """Every button under `under` (default: the whole scene) clicks when pressed: one shared click
    source, bound last on each button, so the button's own bindings keep their places."""
    click = scene.add(Node("ButtonClick").comp("AudioSource", clip="button_click", volume=CLICK_VOLUME))
    for top in under or [scene.root]:
        for n in top.walk():
            for c in n.comps:
                if c["type"] == "Button":
                    c["bindings"] = list(c["bindings"]) + [_bind(click, "AudioSource", "Play")]
    return click
