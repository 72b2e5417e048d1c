#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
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
  word CYR LAT         a word written in its own way (in small letters, with a capital
                       first and in capitals)
  reverse-only LAT CYR a Latin spelling read back only (reversible systems); a word part
                       in small letters is also read with a capital and in capitals
  split-pairs DICTIONARY CYR...  the Cyrillic letter pairs (нј) whose Latin spelling (nj) is
                       also one letter's (њ): the word parts where they are two letters are
                       found in the hunspell dictionary DICTIONARY and kept in
                       tables/TABLE.split (TABLE: the table's file name), read back like
                       reverse-only lines

Capitals: a word in capitals converts to the conversion of the word in small letters, in
capitals; a word with a capital first to that conversion with a capital first. So a letter
whose transliteration has several letters is written with one capital ("Zh") before a small
letter, all in capitals ("ZH") next to another capital.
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
        self.split_pairs = None  # (dictionary, Cyrillic pairs)
        self.split_parts = []  # (Latin, Cyrillic) word parts found in the dictionary
        self.path = path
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
            elif kind == "split-pairs":
                self.split_pairs = (f[0], f[1:])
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
            for form in (lambda w: w, title, str.upper):
                plain.append((form(word), form(latin), ">"))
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
        self.capital_rows(plain, context)
        if self.reversible:
            self.uncased_sign_rows(context)
        # Everything a Latin letter is written with: a part marked "^" is read so only where
        # none of these stands before it.
        latin_letters = "".join(sorted({ch for c in self.order for ch in self.letters[c] + title(self.letters[c])}))
        for latin, cyr in self.reverse_only + self.split_parts:
            at_start = latin.startswith("^")
            latin, cyr = latin.lstrip("^"), cyr.lstrip("^")
            forms = [(latin, cyr)]
            if latin.lower() == latin and len(latin) > 1:
                forms += [(title(latin), title(cyr)), (latin.upper(), cyr.upper())]
            for lat, cy in forms:
                if at_start:
                    context.append(("-", latin_letters, cy, lat, "<"))
                else:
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
            context.append((sign, chars, a, self.case(lat, a.isupper(), False), ">"))
        if multi:
            context.append(("+", upper_set, a, base.upper(), ">"))
        uncased = a.isupper() and base.upper() == base == base.lower()
        plain.append((a, self.case(base, a.isupper(), False), ">" if uncased else both))
        if self.reversible and multi:
            plain.append((a, base.upper(), "<"))


    def uncased_sign_rows(self, context):
        """Reading back a sign without case (ISO 9's ʺ and ʹ).

        Such a sign is a capital where the letter before it is a capital and no small
        letter follows it (ZAGLOTNEŠʹ is ЗАГЛОТНЕШЬ, LʹVIV ЛЬВІВ, Lʹviv Львів); with no
        letter before, at the start of a word, it is a capital where a capital follows
        (ʺGʺL is ЪГЪЛ).
        """
        signs = [(c.upper(), self.letters[c]) for c in self.order
                 if c.upper() != c and self.letters[c] and self.letters[c].upper() == self.letters[c].lower()]
        small = [(c, self.letters[c]) for c in self.order
                 if c.upper() != c and self.letters[c].lower() != self.letters[c].upper()]
        capital = [(c.upper(), title(lat)) for c, lat in small]
        upper_latin = "".join(sorted({ch for _, lat in capital for ch in lat if ch.isupper()}))
        # Everything a Latin letter is written with, combining marks included.
        letters = "".join(sorted({ch for _, lat in small + capital for ch in lat}))
        for sign, lat in signs:
            context.append(("+", upper_latin, sign, lat, "<"))
            for c, n in small:
                context.append(("+", upper_latin, sign.lower() + c, lat + n, "<"))
            for c, n in capital:
                context.append(("-", letters, sign + c, lat + n, "<"))

    def capital_rows(self, plain, context):
        """Rows for a capital written with several Latin letters before another capital.

        Whether such a capital is "Zh" or "ZH" depends on the letter after it, which the
        key therefore takes in. The letter taken in must still be written as its own rules
        say (GOST B "ЦИ" is "CI", Bulgarian "ИЯ" at the end is "IA"), so each key that
        starts with a capital gets a row of its own after the multi-letter capital: the
        capital followed by that whole key, written as the rows of that key would write it
        after the capital.
        """
        keys = dict.fromkeys(row[0] for row in plain if row[2] != "<")
        keys.update(dict.fromkeys(row[2] for row in context if row[4] != "<"))
        taken = set(keys)
        after_capital = [k for k in keys if k[0] in self.upper]

        def written(key, prev):
            # The engine's choice among the rows of one key: an applying context row first.
            for sign, chars, top, bottom, d in context:
                if top == key and d != "<" and (prev in chars) == (sign == "+"):
                    return bottom
            for top, bottom, d in plain:
                if top == key and d != "<":
                    return bottom
            return None

        is_multi = lambda lat: title(lat) != lat.upper()
        for c in self.order:
            a = c.upper()
            if a == c:
                continue
            base = self.letters[c]
            variants = self.variants(a)
            for k in after_capital:
                rest = written(k, a)
                if rest is None or a + k in taken:
                    continue
                # Where a variant applies it must win over the plain row of the same key.
                for negated, chars, lat in variants:
                    if is_multi(base) or is_multi(lat):
                        context.append(("-" if negated else "+", chars, a + k, lat.upper() + rest, ">"))
                if is_multi(base):
                    plain.append((a + k, base.upper() + rest, ">"))
        # An apostrophe inside a word in capitals keeps the capitals on both sides of it
        # together (ПЛЕМ'Я PLEM'IA, Х'ЮЗ KH'IUZ). A hyphen joins words, and a word of one
        # letter is written like one with a capital first ("Я-ОБРАЗ" Ya-OBRAZ).
        multi = [c.upper() for c in self.order if c.upper() != c and is_multi(self.letters[c])]
        single = [k for k in after_capital if len(k) == 1 and not any(j != k and j.startswith(k) for j in keys)]
        for q in APOSTROPHES:
            own = [k for k in keys if k[0] == q and k[1:2] in self.upper]
            if not own and any(k[0] == q for k in keys):
                continue
            if not own:
                # After it: a capital before the apostrophe makes the letter a capital.
                for k in after_capital:
                    if k[0] in multi and k == k.upper():
                        rest = written(k, q)
                        if rest is not None:
                            rest = rest.upper() if len(k) == 1 else rest
                            context.append(("+", self.upper, q + k, q + rest, ">"))
            # Before it: the letter after the apostrophe is a capital. A letter with rules on
            # the letter before it starts a word or follows another letter, never an
            # apostrophe: only the plain multi-letter capitals need rows.
            follow = own or [q + k for k in single]
            for a in multi:
                if self.variants(a):
                    continue
                for k in follow:
                    rest = written(k, a) if own else q + (written(k[1:], q) or "").upper()
                    if rest is not None and a + k not in taken:
                        plain.append((a + k, self.letters[a.lower()].upper() + rest, ">"))


DICTIONARIES = pathlib.Path("/usr/share/hunspell")
APOSTROPHES = "'’ʼ"  # characters that stand inside a word, between its letters


def split_file(system):
    return system.path.with_suffix(".split")


def read_split_parts(system, text):
    for line in text.splitlines():
        if line and not line.startswith("#"):
            latin, cyr = line.split(" ")
            system.split_parts.append((latin, cyr))


def split_text(system, dictionary):
    """The generated list of word parts in which a letter pair of split-pairs stands.

    For each place where a dictionary word holds such a pair, the shortest part of the
    word around it whose Latin spelling stands, in every word of the dictionary, only for
    that Cyrillic part: then reading the Latin part back gives the word's own spelling,
    and no other word changes. Where no part will do anywhere in a word, a part at the
    start of a word (marked "^") may.
    """
    name, pairs = system.split_pairs
    alphabet = set(system.order)
    latin = lambda w: "".join(system.letters.get(ch, ch) for ch in w)
    with open(dictionary / (name + ".dic"), encoding="utf-8") as f:
        stems = [line.split("/")[0].strip().lower() for line in f.read().splitlines()[1:]]
    words = sorted({w for w in stems if w and all(ch in alphabet for ch in w)})
    # Only words whose Latin holds one of the pairs' spellings can be misread. A line
    # break before each word lets a part be looked for at the start of a word.
    spellings = {latin(p) for p in pairs}
    doubtful = [w for w in words if any(sp in latin(w) for sp in spellings)]
    # Where the dictionary spells one word both ways (конјугација, коњугација), the Latin
    # is read with the pair: the other spelling is left out, or no part could be found.
    holds_pair = lambda w: any(p in w for p in pairs)
    with_pair = {latin(w) for w in doubtful if holds_pair(w)}
    one_letter = {latin(w) for w in doubtful if not holds_pair(w) and latin(w) in with_pair}
    doubtful = [w for w in doubtful if holds_pair(w) or latin(w) not in with_pair]
    cyr_text = "".join("\n" + w for w in doubtful)
    lat_text = "".join("\n" + latin(w) for w in doubtful)
    parts = []  # Cyrillic, "\n" first for a part at the start of a word
    for w in doubtful:
        for i in range(len(w) - 1):
            if w[i:i + 2] not in pairs:
                continue
            # A part found for an earlier word may cover this place already.
            if any(0 <= ("\n" + w).find(c, max(0, i + 3 - len(c))) <= i + 1 for c in parts):
                continue
            for length in range(2, len(w) + 1):
                first = max(0, i + 2 - length)
                candidates = ["\n"[:start == 0 and anchored] + w[start:start + length]
                              for anchored in (False, True)
                              for start in range(first, min(i, len(w) - length) + 1) if start == 0 or not anchored]
                found = [c for c in candidates if lat_text.count(latin(c)) == cyr_text.count(c)]
                if found:
                    parts.append(found[0])
                    break
            else:
                # Its other spelling, also a dictionary word, is what comes back.
                if latin(w) not in one_letter:
                    raise SystemExit(f"{system.path.name}: no part of {w} reads back alone")
    lines = [f"# Generated by make_standards.py from hunspell's {name}.dic ({len(words)} words): the",
             "# word parts where " + ", ".join(f"{latin(p)} stands for {p}" for p in pairs) + ";",
             "# ^ marks a part read so only at the start of a word. Do not edit."]
    lines += [f"{latin(c)} {c}".replace("\n", "^") for c in sorted(set(parts), key=lambda c: c.lstrip("\n"))]
    return "".join(line + "\n" for line in lines)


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
        if s.split_pairs is None:
            continue
        if not (DICTIONARIES / (s.split_pairs[0] + ".dic")).exists():
            print(f"make_standards: {DICTIONARIES}/{s.split_pairs[0]}.dic is missing: scripts/setup.sh installs it",
                  file=sys.stderr)
            return 1
        text = split_text(s, DICTIONARIES)
        outputs["tables/" + split_file(s).name] = text.encode("utf-8")
        read_split_parts(s, text)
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
