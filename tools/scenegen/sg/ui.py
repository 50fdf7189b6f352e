"""UI prefabs on the 1280x720 reference screen: rects, texts, buttons, panels."""
from .core import Node

# Layers (higher draws on top and takes presses first).
HUD, ENGINE_START, PANELS, SKIPS, LETTERBOX, COVER, LOADING = 0, 10, 20, 25, 24, 30, 40

# The whole screen, whatever its shape.
FULL = dict(anchor=[0, 0], pivot=[0, 0], offset=[0, 0], size=[0, 0], stretch=[1, 1])


def rect(anchor=(0.5, 0.5), offset=(0, 0), size=(100, 40), color=(0.2, 0.2, 0.2), alpha=1.0, icon=None,
         text_color=None, font_size=None, layer=0, pivot=None, stretch=None):
    """A UI rect on the 1280x720 reference screen; `stretch` (share of the screen's width and
    height on top of `size`) makes it follow the screen's shape."""
    d = {"type": "UiRect", "anchor": list(anchor), "offset": list(offset), "size": list(size),
         "color": list(color), "alpha": alpha, "layer": layer}
    if pivot is not None:
        d["pivot"] = list(pivot)
    if stretch is not None:
        d["stretch"] = list(stretch)
    if icon:
        d["icon"] = icon
    if text_color is not None:
        d["text_color"] = list(text_color)
    if font_size is not None:
        d["font_size"] = font_size
    return d


def panel(name, layer, color=(0.08, 0.1, 0.14), alpha=0.85, size=None, anchor=(0.5, 0.5), offset=(0, 0),
          active=True):
    """A panel: without a size it fills the screen, whatever its shape (a background, a dim)."""
    n = Node(name, active=active)
    if size is None:
        n.comps.append(rect(FULL["anchor"], FULL["offset"], FULL["size"], color, alpha, layer=layer,
                            pivot=FULL["pivot"], stretch=FULL["stretch"]))
    else:
        n.comps.append(rect(anchor, offset, size, color, alpha, layer=layer))
    return n


def dialog(name, layer, card_size=(600, 300), card_color=(0.08, 0.1, 0.14), active=False):
    """A modal dialog: a dim over the whole screen (nothing below its layer takes presses) and
    its card in the middle; the caller adds the words and buttons."""
    n = panel(name, layer, color=(0, 0, 0), alpha=0.55, active=active)
    n.add(Node("Card", comps=[rect((0.5, 0.5), (0, 0), card_size, card_color, 0.95, layer=layer)]))
    return n


def text(name, s, anchor=(0.5, 0.5), offset=(0, 0), size=(400, 60), font=32, color=(1, 1, 1), layer=0,
         active=True):
    n = Node(name, active=active)
    n.comps.append(rect(anchor, offset, size, (0, 0, 0), 0.0, text_color=color, font_size=font, layer=layer))
    n.comps.append({"type": "Text", "text": s})
    return n


def button(name, label, bindings, anchor=(0.5, 0.5), offset=(0, 0), size=(220, 64), color=(0.15, 0.45, 0.85),
           icon=None, font=28, layer=0, interactable=True, active=True):
    """A button: its rect, its label (Text) and what a press calls."""
    if not bindings:
        raise ValueError(f"button {name} has no binding")
    n = Node(name, active=active)
    both = icon is not None and label is not None
    n.comps.append(rect(anchor, offset, size, color, 1.0, icon=None if both else icon, font_size=font, layer=layer))
    if both:
        # An icon drawn over the whole button would sit on its words: the icon goes left of the label
        # on a wide button, above it on a squarer one (children drawn over the button, taking no presses).
        (w, h), (ox, oy) = size, offset
        if w >= 1.6 * h:
            side = h * 0.6
            icon_at, label_at = (ox - w / 2 + h * 0.45, oy), (ox + h * 0.4, oy)
            label_size = (w - h * 0.9, h * 0.9)
        else:
            side = min(w, h) * 0.42
            icon_at, label_at = (ox, oy - h * 0.17), (ox, oy + h * 0.27)
            label_size = (w * 0.94, h * 0.4)
        n.add(Node("Icon", comps=[rect(anchor, icon_at, (side, side), color, 0.0, icon=icon, layer=layer)]))
        n.add(text("Label", label, anchor=anchor, offset=label_at, size=label_size, font=font, layer=layer))
    elif label is not None:
        n.comps.append({"type": "Text", "text": label})
    b = {"type": "Button", "bindings": list(bindings)}
    if not interactable:
        b["interactable"] = False
    n.comps.append(b)
    return n


def cash_counter(name="Cash"):
    """The player's cash, top right under the corner banner: a coin icon left of the number (the
    game writes the number into the Text)."""
    n = text(name, "0", anchor=(1, 0), offset=(-110, 95), size=(180, 56), font=32, layer=1)
    n.add(Node("Coin", comps=[rect((1, 0), (-215, 95), (40, 40), (0, 0, 0), 0.0, icon="coin", layer=1)]))
    return n


def column(x_anchor, top, gap, items):
    """Lays out (name, label, bindings) rows as buttons one under another."""
    return [button(nm, lb, bd, anchor=(x_anchor, 0), offset=(0, top + i * gap)) for i, (nm, lb, bd) in enumerate(items)]


def skip_button(name, manager, ops, active=True):
    """A small "Skip" button, top right, above the story letterboxes; a press calls each of the
    controller's operations `ops` in order."""
    return button(name, "Skip »", [{"target": manager, "type": "GameManager", "op": op} for op in ops],
                  anchor=(1, 0), offset=(-110, 130), size=(150, 56), color=(0.1, 0.1, 0.1), font=26, layer=SKIPS,
                  active=active)


def letterbox(name="Letterbox", block=True, active=True):
    """Cinema bars top and bottom. With `block`, a faint full-screen rect under them keeps
    presses off everything below its layer (the engine-start key during a story)."""
    n = Node(name, active=active)
    if block:
        n.comps.append(rect((0, 0), (0, 0), (0, 0), (0, 0, 0), 0.08, layer=LETTERBOX, pivot=(0, 0), stretch=(1, 1)))
    for nm, anchor, pivot in (("Top", (0, 0), (0, 0)), ("Bottom", (0, 1), (0, 1))):
        bar = n.add(Node(nm))
        bar.comps.append(rect(anchor, (0, 0), (0, 80), (0, 0, 0), 1.0, layer=LETTERBOX, pivot=pivot, stretch=(1, 0)))
    return n


def front_buttons(parent, play, setting, exit_, more, rate, privacy, rate_name="RateUs"):
    """The buttons of a front screen, laid out alike on the hub and the garage: Play, Settings and
    Exit down the middle, "More games" and "Rate us" bottom left, Privacy bottom right. Each
    argument is what its button's press calls."""
    parent.add(button("Play", "Play", play, anchor=(0.5, 0.45), size=(300, 90), font=40, layer=1,
                      color=(0.2, 0.7, 0.3)))
    parent.add(button("Settings", "Settings", setting, anchor=(0.5, 0.62), layer=1))
    parent.add(button("Exit", "Exit", exit_, anchor=(0.5, 0.75), layer=1, color=(0.7, 0.2, 0.2)))
    parent.add(button("More", "More games", more, anchor=(0, 1), offset=(140, -60), layer=1))
    parent.add(button(rate_name, "Rate us", rate, anchor=(0, 1), offset=(380, -60), layer=1))
    parent.add(button("Privacy", "Privacy", privacy, anchor=(1, 1), offset=(-140, -60), layer=1))
