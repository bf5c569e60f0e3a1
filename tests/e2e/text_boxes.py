"""The boxes a capture reports (the texts, controls and bars the frame drew) and the rule the screens keep:
no text runs into another text, into a control it is not the label of, or off the screen's sides, where
it shows. A bar drawn after a box hides what it covers (bars span the screen's width)."""


def parse_boxes(text):
    """[(name, kind, x, y, width, height)] from a capture's "boxes" value; kind t, c or b."""
    boxes = []
    for item in filter(None, str(text).split(";")):
        name, kind, x, y, w, h = item.split(" ")
        boxes.append((name, kind, int(x), int(y), int(w), int(h)))
    return boxes


def visible_rows(boxes, i, height):
    """The rows of box i on screen that no later bar covers, as [(from, to)]."""
    _, _, _, y, _, h = boxes[i]
    rows = [(max(y, 0), min(y + h, height))]
    for name, kind, _, bar_y, _, bar_h in boxes[i + 1:]:
        if kind != "b":
            continue
        left = []
        for top, bottom in rows:
            if top < min(bottom, bar_y):
                left.append((top, min(bottom, bar_y)))
            if max(top, bar_y + bar_h) < bottom:
                left.append((max(top, bar_y + bar_h), bottom))
        rows = left
    return [(a, b) for a, b in rows if a < b]


def inside(inner, outer):
    return (inner[2] >= outer[2] and inner[3] >= outer[3] and inner[2] + inner[4] <= outer[2] + outer[4]
            and inner[3] + inner[5] <= outer[3] + outer[5])


def collisions(text, width, height, ignore=("version",)):
    """What breaks the rule, as readable lines; ignore names texts left out (the start's sliding
    version line)."""
    boxes = [b for b in parse_boxes(text) if b[0] not in ignore]
    shown = [visible_rows(boxes, i, height) for i in range(len(boxes))]
    found = []
    for i, a in enumerate(boxes):
        on_screen = shown[i] and a[2] + a[4] > 0 and a[2] < width
        if a[1] == "t" and on_screen and (a[2] < 0 or a[2] + a[4] > width):
            found.append("%s %s runs off the screen" % (a[0], a[2:]))
        for j in range(i + 1, len(boxes)):
            b = boxes[j]
            if "b" in (a[1], b[1]) or "t" not in (a[1], b[1]):
                continue
            if a[2] >= b[2] + b[4] or b[2] >= a[2] + a[4]:
                continue
            meet = any(r[0] < q[1] and q[0] < r[1] for r in shown[i] for q in shown[j])
            label = (a[1] == "t" and b[1] == "c" and inside(a, b)) or (b[1] == "t" and a[1] == "c" and inside(b, a))
            if meet and not label:
                found.append("%s %s meets %s %s" % (a[0], a[2:], b[0], b[2:]))
    return found
