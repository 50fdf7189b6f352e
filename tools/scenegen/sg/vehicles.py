"""The vehicles of the shop: how each looks (on the turntable and as the bus in "scene_day"), what
it costs and how it drives. Index i is the saved key "Vehicle" + i."""
from .core import Node
from . import kit

# Handling: the fields of the bus's VehicleHandling/BusController. The city bus is governed to
# 80 km/h; the coaches have more power and a higher limit. All are the same 8 t, 11 m body. A held
# steering key drives a circle that widens with speed towards 90 m (halfway at 18 km/h), cornering
# at no more than key_steer_lateral m/s²: level 1's first bend (about 100 m across) is taken at
# 30-50 km/h with the key held through most of it.
_COMMON = dict(max_reverse_force=6000, max_brake_force=40000, max_steer_angle=35, top_reverse_speed=15,
               governor_band=4, rolling_resistance=0.01, engine_braking=2500, key_steer_rate=1.2,
               key_return_rate=2.5, key_steer_radius=90, key_steer_ease=18)

VEHICLES = [
    dict(name="City bus", price=0, model="bus_city", body=None,
         handling=dict(_COMMON, max_engine_force=14000, engine_power=130000, top_speed=80, drag_area=4.5,
                       key_steer_lateral=3)),
    dict(name="Coach", price=1500, model="bus_coach", body=None,
         handling=dict(_COMMON, max_engine_force=15000, engine_power=180000, top_speed=100, drag_area=4.0,
                       key_steer_lateral=3)),
    dict(name="Red coach", price=4000, model="bus_double", body=None,
         handling=dict(_COMMON, max_engine_force=16000, engine_power=230000, top_speed=110, drag_area=3.8,
                       key_steer_lateral=3.3, key_steer_rate=1.5)),
]


def looks(name, i, pos=None, yaw=0.0, active=True, **model_fields):
    """Vehicle i's model (`model_fields`: what of it follows the bus, see kit.model): an object to
    put on the bus or on the turntable."""
    v = VEHICLES[i]
    return Node(name, pos=pos, rot=[0, yaw, 0] if pos is not None else None, active=active,
                comps=[kit.model(v["model"], paint=v["body"], **model_fields)])


def handling(i):
    return {"type": "VehicleHandling", **VEHICLES[i]["handling"]}
