"""The cells of a tmux pane as `capture-pane -e -p` gives them: each with its
character and the colours its SGR sequences set, and the colour a person sees
in it (the share of foreground the block character covers)."""

import re

SGR = re.compile(r"\x1b\[([0-9;]*)m")

# The 16 colours as xterm shows them.
BASIC = [(0, 0, 0), (205, 0, 0), (0, 205, 0), (205, 205, 0), (0, 0, 238),
         (205, 0, 205), (0, 205, 205), (229, 229, 229), (127, 127, 127),
         (255, 0, 0), (0, 255, 0), (255, 255, 0), (92, 92, 255),
         (255, 0, 255), (0, 255, 255), (255, 255, 255)]

# Share of the cell that the foreground covers.
COVERAGE = {" ": 0.0, "\u2580": 0.5, "\u2584": 0.5, "\u258c": 0.5,
            "\u2590": 0.5, "\u2588": 1.0}


def colour_256(n):
    if n < 16:
        return BASIC[n]
    if n < 232:
        n -= 16
        steps = [0, 95, 135, 175, 215, 255]
        return (steps[n // 36], steps[n // 6 % 6], steps[n % 6])
    v = 8 + 10 * (n - 232)
    return (v, v, v)


class Cell:
    def __init__(self, ch, fg, bg, reverse, fg_entry=None, bg_entry=None):
        self.ch, self.fg, self.bg, self.reverse = ch, fg, bg, reverse
        # The palette entries the colours came from (None for 24-bit).
        self.fg_entry, self.bg_entry = fg_entry, bg_entry

    def shown_entries(self):
        """The palette entries of the sides of the cell that show: a blank
        shows only its background, a full block only its foreground."""
        fg, bg = self.fg_entry, self.bg_entry
        if self.reverse:
            fg, bg = bg, fg
        cover = COVERAGE.get(self.ch)
        sides = [bg] if cover == 0 else [fg] if cover == 1 else [fg, bg]
        return {e for e in sides if e is not None}

    def colours(self):
        fg, bg = self.fg, self.bg
        return (bg, fg) if self.reverse else (fg, bg)

    def seen(self):
        """The mean colour of the cell, or None where no colour was set."""
        fg, bg = self.colours()
        cover = COVERAGE.get(self.ch)
        if cover is None or bg is None or (cover > 0 and fg is None):
            return None
        fg = fg or (0, 0, 0)
        return tuple(cover * f + (1 - cover) * b for f, b in zip(fg, bg))


def apply_sgr(params, state):
    p = [int(x) if x else 0 for x in params.split(";")] if params else [0]
    i = 0
    while i < len(p):
        c = p[i]
        if c == 0:
            state.update(fg=None, bg=None, reverse=False, fg_entry=None,
                         bg_entry=None)
        elif c == 7:
            state["reverse"] = True
        elif c == 27:
            state["reverse"] = False
        elif c in (38, 48) and i + 1 < len(p):
            key = "fg" if c == 38 else "bg"
            if p[i + 1] == 2 and i + 4 < len(p):
                state[key] = tuple(p[i + 2:i + 5])
                state[key + "_entry"] = None
                i += 4
            elif p[i + 1] == 5 and i + 2 < len(p):
                state[key] = colour_256(p[i + 2])
                state[key + "_entry"] = p[i + 2]
                i += 2
        elif c == 39:
            state.update(fg=None, fg_entry=None)
        elif c == 49:
            state.update(bg=None, bg_entry=None)
        elif 30 <= c <= 37:
            state.update(fg=BASIC[c - 30], fg_entry=c - 30)
        elif 40 <= c <= 47:
            state.update(bg=BASIC[c - 40], bg_entry=c - 40)
        elif 90 <= c <= 97:
            state.update(fg=BASIC[c - 90 + 8], fg_entry=c - 90 + 8)
        elif 100 <= c <= 107:
            state.update(bg=BASIC[c - 100 + 8], bg_entry=c - 100 + 8)
        i += 1


def cell(ch, state):
    return Cell(ch, state["fg"], state["bg"], state["reverse"],
                state["fg_entry"], state["bg_entry"])


def parse(text):
    """Rows of cells. Colours carry over from line to line, as tmux writes
    them only where they change."""
    state = {"fg": None, "bg": None, "reverse": False, "fg_entry": None,
             "bg_entry": None}
    rows = []
    for line in text.split("\n"):
        row = []
        pos = 0
        for m in SGR.finditer(line):
            for ch in line[pos:m.start()]:
                row.append(cell(ch, state))
            apply_sgr(m.group(1), state)
            pos = m.end()
        for ch in line[pos:]:
            row.append(cell(ch, state))
        rows.append(row)
    return rows


def picture_box(rows):
    """(left, top, columns, rows) of the cells that carry a background."""
    coords = [(x, y) for y, row in enumerate(rows)
              for x, c in enumerate(row) if c.seen() is not None]
    if not coords:
        return None
    xs = [x for x, _ in coords]
    ys = [y for _, y in coords]
    return (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)

