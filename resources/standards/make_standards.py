#!/usr/bin/env python3
"""Builds the standard transliteration profiles (NAME.ini) and index.txt from the readable
tables in tables/. Run it after editing a table; `--check` only tells whether the files
here are what the tables give (the test suite runs that).

A table is a list of lines; "#" starts a comment. Header lines:
  id, language, name, year, reversible (yes/no), description, source: the index fields
  top, bottom: the profile's language names (the Cyrillic side is the top)
Rule lines (lower-case letters; capitals are derived):
  letter CYR LAT       the letter's transliteration; "-" for nothing
  set NAME CHARS       a named set of characters (lower case; capitals are added)
  after +NAME CYR LAT  CYR is LAT where the character before is in set NAME
  after -NAME CYR LAT  ... where it is not (the start of a text included)
  before CYR NEXT LAT  CYR is LAT where one of the letters NEXT follows
  between NAME CHAR LAT   CHAR standing between two letters of set NAME is LAT
  end CYR1CYR2 LAT1 LAT2   the pair at the end of a word
  word CYR LAT         a whole word written in its own way (as written, and in capitals)
  reverse-only LAT CYR a Latin spelling read back only (reversible systems); a word part
                       in small letters is also read with a capital and in capitals

Capitals: a letter whose transliteration has several letters is written with one capital
("Zh") before a small letter, all in capitals ("ZH") next to another capital.
"""
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
INDEX_FIELDS = ["id", "language", "name", "year", "reversible", "description", "source"]


def title(s):
    return s[:1].upper() + s[1:]


class System:
    def __init__(self, path):
        self.meta = {}
        self.letters = {}  # lower Cyrillic letter -> Latin
        self.order = []
        self.sets = {}
        self.after = []  # (negated, set, letter, latin)
        self.before = []  # (letter, next letters, latin)
        self.ends = []  # (pair, lat1, lat2)
        self.between = []  # (set, character, latin)
        self.words = []
        self.reverse_only = []
        for raw in path.read_text(encoding="utf-8").splitlines():
            line = raw.split(" #")[0].rstrip() if not raw.startswith("#") else ""
            if not line:
                continue
            kind, _, rest = line.partition(" ")
            if kind in INDEX_FIELDS or kind in ("top", "bottom"):
                self.meta[kind] = rest
                continue
            f = rest.split(" ")
            lat = lambda s: "" if s == "-" else s
            if kind == "letter":
                self.letters[f[0]] = lat(f[1])
                self.order.append(f[0])
            elif kind == "set":
                self.sets[f[0]] = f[1] + f[1].upper()
            elif kind == "after":
                self.after.append((f[0][0] == "-", f[0][1:], f[1], lat(f[2])))
            elif kind == "before":
                self.before.append((f[0], f[1], lat(f[2])))
            elif kind == "between":
                self.between.append((f[0], f[1], lat(f[2])))
            elif kind == "end":
                self.ends.append((f[0], f[1], f[2]))
            elif kind == "word":
                self.words.append((f[0], f[1]))
            elif kind == "reverse-only":
                self.reverse_only.append((f[0], f[1]))
            else:
                raise SystemExit(f"{path.name}: unknown line: {raw}")
        self.reversible = self.meta["reversible"] == "yes"
        self.upper = "".join(c.upper() for c in self.order if c.upper() != c)
        self.alphabet = "".join(self.order) + self.upper

    def variants(self, c):
        """(negated, characters, latin) conditions of letter c, in the order they are tried."""
        low = c.lower()
        out = []
        for negated, name, letter, latin in self.after:
            if letter == low:
                out.append((negated, self.sets[name], latin))
        return out

    def case(self, latin, upper, caps):
        if not upper:
            return latin
        return latin.upper() if caps else title(latin)

    def render(self, c, prev, caps):
        """The transliteration of letter c after character prev (None: start of text)."""
        latin = self.letters[c.lower()]
        for negated, chars, lat in self.variants(c):
            listed = prev is not None and prev in chars
            if listed != negated:
                latin = lat
                break
        return self.case(latin, c.isupper(), caps)

    def rows(self):
        """Plain rows (top, bottom, directions) and context rows (sign, chars, top, bottom, dirs)."""
        both = "=" if self.reversible else ">"
        plain, context = [], []
        for word, latin in self.words:
            plain.append((word, latin, ">"))
            plain.append((word.upper(), latin.upper(), ">"))
        for pair, l1, l2 in self.ends:
            for a in (pair[0], pair[0].upper()):
                for b in (pair[1], pair[1].upper()):
                    caps = a.isupper() and b.isupper()
                    tail = self.case(l1, a.isupper(), caps) + self.case(l2, b.isupper(), caps)
                    # Not at the end: a letter follows, written as it would be anyway.
                    for n in self.alphabet:
                        mid = self.render(b, a, caps or (b.isupper() and n.isupper()))
                        plain.append((a + b + n, self.render(a, None, caps) + mid + self.render(n, b, b.isupper() and n.isupper()), ">"))
                    plain.append((a + b, tail, ">"))
        for letter, nexts, latin in self.before:
            for a in (letter, letter.upper()):
                for n in nexts + nexts.upper():
                    caps = a.isupper() and n.isupper()
                    plain.append((a + n, self.case(latin, a.isupper(), caps) + self.render(n, a, caps), ">"))
        upper_set = self.upper
        for name, mark, latin in self.between:
            letters = self.sets[name]
            for n in letters:
                if n.isupper():
                    caps_after = "".join(u for u in letters if u.isupper())
                    context.append(("+", caps_after, mark + n, latin + self.render(n, mark, True), ">"))
                context.append(("+", letters, mark + n, latin + self.render(n, mark, False), ">"))
        for c in self.order:
            for a in dict.fromkeys((c, c.upper())):
                self.letter_rows(a, plain, context, both, upper_set)
        if self.reversible:
            # A sign without case (ISO 9's ʺ and ʹ) is read back as a capital between two
            # capitals: a capital before it and the Latin form of a capital after it.
            upper_latin = "".join(sorted({ch for c in self.order for ch in self.letters[c].upper() if ch.isupper()}))
            for c in self.order:
                a = c.upper()
                lat = self.letters[c]
                if a == c or not lat or lat.upper() != lat:
                    continue
                for n in self.order:
                    n_lat = title(self.letters[n])
                    if n.upper() != n and n_lat and n_lat != n_lat.lower():
                        context.append(("+", upper_latin, a + n.upper(), lat + n_lat, "<"))
        for latin, cyr in self.reverse_only:
            forms = [(latin, cyr)]
            if latin.lower() == latin and len(latin) > 1:
                forms += [(title(latin), title(cyr)), (latin.upper(), cyr.upper())]
            for lat, cy in forms:
                plain.append((cy, lat, "<"))
        return plain, context

    def letter_rows(self, a, plain, context, both, upper_set):
        base = self.letters[a.lower()]
        multi = a.isupper() and title(base) != base.upper()
        # Conditional forms first: where they apply they win over the plain row.
        for negated, chars, lat in self.variants(a):
            sign = "-" if negated else "+"
            if a.isupper() and title(lat) != lat.upper():
                caps_after = "".join(u for u in upper_set if (u in chars) != negated)
                if caps_after:
                    context.append(("+", caps_after, a, lat.upper(), ">"))
                for n in upper_set:
                    context.append((sign, chars, a + n, lat.upper() + self.render(n, a, True), ">"))
            context.append((sign, chars, a, self.case(lat, a.isupper(), False), ">"))
        if multi:
            context.append(("+", upper_set, a, base.upper(), ">"))
            for n in upper_set:
                plain.append((a + n, base.upper() + self.render(n, a, True), ">"))
        uncased = a.isupper() and base.upper() == base == base.lower()
        plain.append((a, self.case(base, a.isupper(), False), ">" if uncased else both))
        if self.reversible and multi:
            plain.append((a, base.upper(), "<"))


def ini_text(system):
    plain, context = system.rows()
    sep = {"=": " -> <- ", ">": " -> ", "<": " <- "}
    lines = ["[Lang]", "LangTop=" + system.meta["top"], "LangBottom=" + system.meta["bottom"], "[Translation]"]
    lines += [top + sep[d] + bottom for top, bottom, d in plain]
    lines += ["[Ignore]", "BeginTop=**", "EndTop=**", "BeginBottom=**", "EndBottom=**", "[IgnoreText]"]
    if context:
        lines.append("[Context]")
        lines += [sign + chars + "\t" + top + sep[d] + bottom for sign, chars, top, bottom, d in context]
    return "".join(line + "\r\n" for line in lines)


def main():
    check = "--check" in sys.argv[1:]
    systems = [System(p) for p in sorted((HERE / "tables").glob("*.txt"))]
    order = [s.strip() for s in (HERE / "tables" / "ORDER").read_text(encoding="utf-8").split()]
    systems.sort(key=lambda s: order.index(s.meta["id"]))
    outputs = {}
    for s in systems:
        outputs[s.meta["id"] + ".ini"] = b"\xff\xfe" + ini_text(s).encode("utf-16-le")
    index = "".join("\t".join(s.meta[f] for f in INDEX_FIELDS) + "\n" for s in systems)
    outputs["index.txt"] = index.encode("utf-8")
    stale = [name for name, data in outputs.items() if not (HERE / name).exists() or (HERE / name).read_bytes() != data]
    if check:
        if stale:
            print("make_standards: out of date: " + ", ".join(stale), file=sys.stderr)
            return 1
        return 0
    for name in stale:
        (HERE / name).write_bytes(outputs[name])
        print("make_standards: wrote " + name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
