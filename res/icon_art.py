"""Draws tipball's icon: a rounded speech balloon whose tail points at a dot on a tray bar.

The picture is described in a unit square (x right, y down) as a stack of flat-coloured shapes and
rendered by supersampling, so every size comes from the same drawing and the edges are smooth.
"""
import math

# Colours as (red, green, blue).
TRAY = (0x33, 0x3F, 0x4D)
TRAY_DOT = (0xF5, 0xB3, 0x1C)
OUTLINE = (0x1D, 0x5E, 0xA8)
FILL = (0xFF, 0xFF, 0xFF)
TEXT = (0x6A, 0x8C, 0xB5)

BALLOON_BOX = (0.04, 0.04, 0.96, 0.64)  # left, top, right, bottom
BALLOON_RADIUS = 0.17
TAIL = ((0.50, 0.50), (0.84, 0.50), (0.80, 0.84))
OUTLINE_WIDTH = 0.075
TRAY_BOX = (0.02, 0.80, 0.98, 0.98)
TRAY_DOT_BOX = (0.70, 0.835, 0.90, 0.945)
TEXT_LINES = ((0.20, 0.22, 0.80, 0.30), (0.20, 0.38, 0.62, 0.46))


def rounded_box_distance(x, y, box, radius):
    """Signed distance from (x, y) to a rounded rectangle: negative inside."""
    left, top, right, bottom = box
    half_w = (right - left) / 2 - radius
    half_h = (bottom - top) / 2 - radius
    qx = abs(x - (left + right) / 2) - half_w
    qy = abs(y - (top + bottom) / 2) - half_h
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def triangle_distance(x, y, corners):
    """Signed distance from (x, y) to a triangle: negative inside."""
    best = math.inf
    winding = []
    for index, (ax, ay) in enumerate(corners):
        bx, by = corners[(index + 1) % 3]
        ex, ey = bx - ax, by - ay
        px, py = x - ax, y - ay
        t = max(0.0, min(1.0, (px * ex + py * ey) / (ex * ex + ey * ey)))
        best = min(best, math.hypot(px - ex * t, py - ey * t))
        winding.append(ex * py - ey * px >= 0)
    inside = all(winding) or not any(winding)
    return -best if inside else best


def balloon_distance(x, y):
    return min(rounded_box_distance(x, y, BALLOON_BOX, BALLOON_RADIUS),
               triangle_distance(x, y, TAIL))


def colour_at(x, y):
    """The colour of the topmost shape at (x, y), or None where the icon is transparent."""
    for box in TEXT_LINES:
        if rounded_box_distance(x, y, box, (box[3] - box[1]) / 2) < 0:
            return TEXT
    balloon = balloon_distance(x, y)
    if balloon < -OUTLINE_WIDTH:
        return FILL
    if balloon < 0:
        return OUTLINE
    if rounded_box_distance(x, y, TRAY_DOT_BOX, 0.05) < 0:
        return TRAY_DOT
    if rounded_box_distance(x, y, TRAY_BOX, 0.06) < 0:
        return TRAY
    return None


def render(size, samples=6):
    """Rows top to bottom of (red, green, blue, alpha) pixels, straight (not premultiplied)."""
    rows = []
    for row in range(size):
        pixels = []
        for column in range(size):
            red = green = blue = covered = 0
            for sy in range(samples):
                for sx in range(samples):
                    colour = colour_at((column + (sx + 0.5) / samples) / size,
                                       (row + (sy + 0.5) / samples) / size)
                    if colour is not None:
                        red += colour[0]
                        green += colour[1]
                        blue += colour[2]
                        covered += 1
            if covered:
                pixels.append((round(red / covered), round(green / covered),
                               round(blue / covered), round(255 * covered / samples**2)))
            else:
                pixels.append((0, 0, 0, 0))
        rows.append(pixels)
    return rows
