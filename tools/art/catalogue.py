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
