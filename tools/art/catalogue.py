"""The models: what each file is made by, its triangle budget and the names it promises.

Plain Python (no Blender): build.py makes the files from it, check.py holds the files to it.
"""

WHEELS = ["steer_fl", "wheel_fl", "steer_fr", "wheel_fr", "wheel_rl", "wheel_rr"]
LAMPS = ["lamp_head_l", "lamp_head_r", "lamp_tail_l", "lamp_tail_r", "lamp_brake_l", "lamp_brake_r",
         "indicator_l", "indicator_r"]
MIRRORS = ["mirror_l", "mirror_r", "mirror_glass_l", "mirror_glass_r"]
BUS = ["body", "glazing", "display_front", "display_side", "display_rear", "door_front_1",
       "door_front_point", "door_front_inside", "lamp_reverse"] + WHEELS + LAMPS + MIRRORS
CAR = ["body", "glazing"] + WHEELS + LAMPS + ["mirror_l", "mirror_r"]
JOINTS = ["hips", "spine", "chest", "neck", "head"] + [
    f"{j}_{s}" for s in ("l", "r") for j in ("shoulder", "upper_arm", "forearm", "hand", "thigh", "shin", "foot")]
RIDER_CLIPS = ["idle", "walk", "step_up", "sit", "wave"]
BUILDING = ["walls", "roof", "windows", "windows_night", "doors"]

MODELS = {}


def model(name, build, budget, nodes=(), clips=(), materials=(), extras=(), kind="prop"):
    MODELS[name] = dict(build=build, budget=budget, nodes=list(nodes), clips=list(clips),
                        materials=list(materials), extras=list(extras), kind=kind)


# The player's bus first: the rest of the game's look is measured against it.
model("bus_city", "vehicles.city_bus", 5000,
      BUS + ["door_front_2", "door_mid_1", "door_mid_2", "door_mid_point", "door_mid_inside", "interior", "cab",
             "dashboard", "steering_wheel", "eye_hood", "seat_00", "seat_28"],
      ["door_open", "door_close"],
      ["paint", "paint_2", "glass", "mirror", "tyre", "rim", "lamp_head", "lamp_tail", "lamp_brake", "lamp_reverse",
       "lamp_indicator", "display", "dash_lit", "seat", "floor"],
      ["length", "width", "height", "wheel_radius", "floor_height", "door_open_angles"], kind="vehicle")

RIDER_EXTRAS = ["height", "walk_speed", "step_height"]
RIDER = ["body", "rig"] + JOINTS
for name, mats in (("man", ["trousers"]), ("woman", ["skirt"]), ("stout", ["trousers"]), ("elder", ["trousers"]),
                   ("child_a", ["trousers", "bag"]), ("child_b", ["skirt", "bag"])):
    model(f"rider_{name}", f"riders.{name}", 1500, RIDER, RIDER_CLIPS, ["skin", "shirt", "shoes", "hair"] + mats,
          RIDER_EXTRAS, kind="rider")

SHOP = BUS + ["eye_hood"]
model("bus_coach", "vehicles.coach", 5000, SHOP, ["door_open", "door_close"],
      ["paint", "paint_2", "glass_dark", "mirror", "tyre", "lamp_head", "display"],
      ["length", "width", "height", "wheel_radius", "floor_height", "door_open_angles"], kind="vehicle")
model("bus_double", "vehicles.double_decker", 5000, SHOP + ["door_front_2"], ["door_open", "door_close"],
      ["paint", "paint_2", "glass_dark", "mirror", "tyre", "lamp_head", "display"],
      ["length", "width", "height", "wheel_radius", "floor_height", "door_open_angles"], kind="vehicle")

for name, build in (("car_hatch", "car_hatch"), ("car_sedan", "car_sedan"), ("car_estate", "car_estate"),
                    ("van", "van")):
    model(name, f"vehicles.{build}", 1800, CAR, [], ["paint", "glass_dark", "tyre", "rim", "lamp_head"],
          ["length", "width", "height", "wheel_radius"], kind="vehicle")
model("car_police", "vehicles.car_police", 1800, CAR + ["light_blue", "light_red"], [],
      ["paint", "paint_2", "glass_dark", "tyre", "lamp_police_blue", "lamp_police_red"],
      ["length", "width", "height", "wheel_radius"], kind="vehicle")

# Props: where the scene generator's kit has the same prop, the same layout (see props.py).
for name, budget, nodes, clips, mats, extra in (
        ("shelter", 600, ["frame", "glazing"], [], ["glass", "sign_blue"], dict(centred=False)),
        ("tree_round", 600, ["tree"], [], ["leaves", "bark"], {}),
        ("tree_pine", 600, ["tree"], [], ["leaves_dark", "bark"], {}),
        ("tree_birch", 600, ["tree"], [], ["leaves_light", "bark_birch"], {}),
        ("lamp_post", 600, ["post", "lamp_head"], [], ["lamp_street"], dict(centred=False)),
        ("barrier_gate", 600, ["post", "boom_pivot", "boom"], ["open", "close"], ["stripe_red"], dict(centred=False)),
        ("bollard", 600, ["bollard"], [], [], {}),
        ("traffic_cone", 600, ["cone"], [], ["orange"], {}),
        ("bench", 600, ["bench"], [], ["wood"], {}),
        ("bin", 600, ["bin"], [], [], {}),
        ("fence_works", 600, ["barrier", "lamp_a", "lamp_b", "beacon"], [], ["lamp_warning", "lamp_beacon"], {}),
        ("arrow_sign", 600, ["board", "arrow_1", "arrow_2", "arrow_3", "arrow_4"], [], ["arrow_lit"], {}),
        ("billboard", 600, ["frame", "face"], [], ["billboard"], {}),
        ("boat_small", 600, ["hull"], [], [], dict(below=0.3)),
        ("boat_motor", 600, ["hull", "glazing"], [], [], dict(below=0.55)),
        ("ship_cargo", 1200, ["hull", "glazing"], [], [], dict(below=1.05)),
        ("duck", 600, ["duck_body", "duck"], ["walk"], ["duck_head"], {}),
        ("checkpoint_ring", 600, ["ring"], [], ["arrow_lit"], {}),
        ("container", 600, ["box"], [], ["paint"], {}),
        ("crane", 600, ["crane"], [], ["crane"], dict(centred=False)),
        ("buffer_stop", 600, ["block"], [], [], {}),
        ("stop_sign", 600, ["pole", "flag"], [], ["sign_blue"], dict(centred=False)),
        ("station_clock", 600, ["clock"], [], ["sign_white"], {})):
    model(name, f"props.{name.replace('bin', 'litter_bin') if name == 'bin' else name}", budget, nodes, clips, mats)
    MODELS[name].update(extra)

# Buildings: the street front +z, width along x (the scene's blocks run their frontage along z).
for name, wall, shop in (("terrace", "wall_brick", False), ("townhouse", "wall_render", False),
                         ("shops", "wall_brick", True), ("office", "wall_concrete", False),
                         ("tower", "wall_panel", False), ("row", "wall_render", True)):
    model(f"building_{name}", f"buildings.{name}", 800, BUILDING + (["shopfront"] if shop else []), [],
          [wall, "glass_window", "window_night"], ["width", "height", "depth"], kind="building")
