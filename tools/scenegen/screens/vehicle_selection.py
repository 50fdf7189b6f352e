"""Build index 3: "VehicleSelectionN", the shop: buses on a turntable, buy and select."""
from sg.core import Comp, Node, Scene
from sg import kit, ui, vehicles as shop
from sg.kit import bind

def build():
    s = Scene("VehicleSelectionN", ambient=0.9, sky="sky_day")
    screen = s.add(Node("Screen"))
    s.add(Node("Music").comp("AudioSource", clip="menu_music", volume=1.0, loop=True, play_on_enable=True))
    garage = s.add(Node("Garage"))
    garage.add(kit.box("Floor", [0, -0.2, 0], [40, 0.2, 40], "pavement"))
    garage.add(kit.box("BackWall", [0, 0, 14], [40, 8, 0.4], "wall"))
    table = garage.add(Node("Turntable", comps=[kit.shape("cylinder", [14, 0.3, 14], "turntable", [0, 0.15, 0])]))
    vehicles = []
    for i in range(len(shop.VEHICLES)):
        vehicles.append(table.add(shop.looks(f"Bus{i}", i, pos=[0, 0.3, 0], active=(i == 0))))
    garage.add(Node("Lamp", pos=[4, 10, -6], comps=[{"type": "Light", "intensity": 2, "range": 40, "spot_angle": 60}],
                    rot=[60, -30, 0]))
    cam = s.add(Node("OrbitCamera", pos=[0, 5, -16]))
    cam.comps.append({"type": "Camera", "field_of_view": 50})
    cam.comp("RG_RotateAround", target=table, distance=16, xSpeed=120, ySpeed=60, yMinLimit=5, yMaxLimit=40,
             rotationSpeed=0.2, x=200, y=15)

    def V(op):
        return [bind(screen, "VehicleSelection", op)]

    canvas = s.add(Node("Canvas"))
    cash = canvas.add(ui.cash_counter())
    price = canvas.add(ui.text("Price", "", anchor=(0.5, 0.78), size=(300, 56), font=34, layer=1))
    canvas.add(ui.button("Left", None, V("Left"), anchor=(0, 0.5), offset=(90, 0), size=(110, 110), icon="arrow_left",
                         layer=1))
    canvas.add(ui.button("Right", None, V("Right"), anchor=(1, 0.5), offset=(-90, 0), size=(110, 110),
                         icon="arrow_right", layer=1))
    buy = canvas.add(ui.button("Buy", "Buy", V("Buy"), anchor=(0.5, 0.9), size=(260, 76), color=(0.95, 0.6, 0.1),
                               font=34, layer=1))
    select = canvas.add(ui.button("Select", "Select", V("SelectVehicle"), anchor=(0.5, 0.9), size=(260, 76),
                                  color=(0.2, 0.7, 0.3), font=34, layer=1, active=False))
    canvas.add(ui.button("Back", "Back", V("Back"), anchor=(0, 0), offset=(100, 95), size=(140, 56), layer=1))
    # The dialogs' words and buttons sit on their card: placed from the middle of the screen.
    short = canvas.add(ui.dialog("ShortOfCash", 20))
    short.add(ui.text("Message", "Not enough cash", anchor=(0.5, 0.5), offset=(0, -40), size=(500, 70), font=40,
                              layer=20))
    short.add(ui.button("Ok", "OK", V("Ok"), anchor=(0.5, 0.5), offset=(0, 70), layer=20))
    bought = canvas.add(ui.dialog("Bought", 20))
    bought.add(ui.text("Message", "Purchased", anchor=(0.5, 0.5), offset=(0, -40), size=(500, 70), font=40,
                              layer=20))
    bought.add(ui.button("Ok", "OK", V("Ok"), anchor=(0.5, 0.5), offset=(0, 70), layer=20))
    loading = canvas.add(ui.panel("Loading", 40, alpha=0.95, active=False))
    loading.add(ui.text("Text", "Loading…", anchor=(0.5, 0.5), font=40, layer=40))

    screen.comp("VehicleSelection", Panel=[short, bought], Vehicle=vehicles, VehiclePrice=[v["price"] for v in shop.VEHICLES],
                buyButton=buy, selectButton=select, Loading_p=loading, totalCoins=Comp(cash, "Text"),
                price=Comp(price, "Text"))
    return s
