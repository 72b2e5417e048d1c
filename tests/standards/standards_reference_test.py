#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the standard transliterations against references no one here wrote.

Word lists: every word of Debian's hunspell dictionaries (hunspell-ru, -uk, -bg, -sr), in
small letters. References: Lingua::Translit (run through perl) and ICU's transforms
(uconv -x), where they implement the same system, which see every third word and every word
of one letter; and the examples of the standards' own documents
(tests/data/standards/examples.tsv).

Where a reference differs from the standard's document, the difference is one of the named
KNOWN differences below (each explained in the README): the test undoes it in the
reference's output and then demands exact agreement, and it fails when a listed
difference no longer occurs.

Capitals, for every standard over its whole word lists: a word in capitals converts to the
conversion of the word in small letters, in capitals; a word with a capital first to that
conversion with its first letter a capital. Reversible systems give back every word in all
three forms; Serbian Latin words of the Latin dictionary read back as dictionary words.

Usage: standards_reference_test.py ZELVANO_CLI STANDARDS_FOLDER EXAMPLES_FILE
"""
import os
import re
import subprocess
import sys
import tempfile
import unicodedata
from concurrent.futures import ThreadPoolExecutor

DICTIONARIES = {"ru": "ru_RU", "uk": "uk_UA", "bg": "bg_BG", "sr": "sr_RS"}
SERBIAN_LATIN = "sr_Latn_RS"
REFERENCE_STEP = 3
CYRILLIC_WORD = re.compile(r"[\u0400-\u04ff'’ʼ-]+")
TIE = "\u0361"

LINGUA = r"""
use utf8; use Lingua::Translit;
binmode STDIN, ':encoding(UTF-8)'; binmode STDOUT, ':encoding(UTF-8)';
my $t = Lingua::Translit->new($ARGV[0]);
local $/; my $text = <STDIN>; print $t->translit($text);
"""


def capitals_only(word, ours, ref):
    # The reference writes a two-letter transliteration of a capital as "Ch" also inside
    # a word in capitals, or as "IA" before a small letter: the letters agree, only their
    # case differs. Zelvano's capitals are checked on their own (check_capitals).
    return ours if ours.lower() == ref.lower() and word != word.lower() else ref


KNOWN = {
    "capitals": capitals_only,
    "primes": lambda w, o, r: r.replace("′", "ʹ").replace("″", "ʺ"),
    "apostrophes": lambda w, o, r: r.replace("''", "ʺ").replace("'", "ʹ"),
    "ties": lambda w, o, r: o if o.replace(TIE, "") == r else r,
    "middle-dot": lambda w, o, r: r.replace("·", ""),
    "e-acute": lambda w, o, r: r.replace("é", "è").replace("É", "È"),
    "tshe": lambda w, o, r: r.replace("Ű", "ć").replace("ű", "ć"),
    "initial-hard-sign": lambda w, o, r: "ʺ" + r[1:] if w[:1] == "Ъ" and r[:1] == "Ъ" else r,
    "macron-below": lambda w, o, r: r.replace("\u0331", ""),
    "capital-cz": lambda w, o, r: "C" + r[2:] if w[:1] == "Ц" and w[1:2] in "иеыйэюяё" and r[:2] == "Cz" else r,
    "state-name": lambda w, o, r: "bulgaria" if w == "българия" and r in ("balgariya", "balgaria") else r,
    "ia-at-end": lambda w, o, r: re.sub(r"([iI])(ya|YA|Ya)$", lambda m: m.group(1) + m.group(2)[1], r)
    if re.search(r"[иИ][яЯ]$", w)
    else r,
}

LOWER = lambda w: w
UPPER = str.upper
TITLE = lambda w: w[:1].upper() + w[1:]
CASES = {"small": LOWER, "capitals": UPPER, "capital first": TITLE}

# (standard, language, reference kind, reference name, word forms, known differences)
COMPARISONS = [
    ("iso9", "ru", "lingua", "ISO 9", ("small", "capitals"), []),
    ("iso9", "uk", "lingua", "ISO 9", ("small", "capitals"), []),
    ("iso9", "bg", "lingua", "ISO 9", ("small", "capitals"), ["initial-hard-sign"]),
    ("iso9", "sr", "lingua", "ISO 9", ("small", "capitals"), ["tshe"]),
    ("iso9", "ru", "icu", "Cyrillic-Latin", ("small", "capitals"), ["e-acute", "macron-below"]),
    ("gost779b", "ru", "lingua", "GOST 7.79 RUS", ("small",), []),
    ("gost779b", "ru", "lingua", "GOST 7.79 RUS", ("capital first",), ["capital-cz", "capitals"]),
    ("ala-lc-plain", "ru", "lingua", "ALA-LC RUS", ("small",), ["primes"]),
    ("ala-lc-plain", "ru", "lingua", "ALA-LC RUS", ("capital first",), ["primes", "capitals"]),
    ("ala-lc", "ru", "lingua", "ALA-LC RUS", ("small",), ["primes", "ties"]),
    ("bgn-pcgn", "ru", "lingua", "BGN/PCGN RUS Standard", ("small",), ["apostrophes"]),
    ("bgn-pcgn", "ru", "icu", "Russian-Latin/BGN", tuple(CASES), ["middle-dot", "capitals"]),
    ("bg2009", "bg", "lingua", "Streamlined System BUL", ("small",), ["ia-at-end", "state-name"]),
    ("sr-latin", "sr", "icu", "Serbian-Latin/BGN", tuple(CASES), ["capitals"]),
]

# Every standard and the languages whose words it is checked with.
LANGUAGES = {
    "iso9": ["ru", "uk", "bg", "sr"],
    "gost779b": ["ru"],
    "icao9303": ["ru", "uk", "bg", "sr"],
    "bgn-pcgn": ["ru"],
    "ala-lc": ["ru"],
    "ala-lc-plain": ["ru"],
    "scientific": ["ru"],
    "kmu2010": ["uk"],
    "bg2009": ["bg"],
    "sr-latin": ["sr"],
}

# Faults once made, each with the words that showed it: (standard, reverse, input, output).
REGRESSIONS = {
    "a capital of several Latin letters swallowed the rule of the letter after it": [
        ("gost779b", False, "РЕВОЛЮЦИЯ ЖЦЕ ЦИРК", "REVOLYUCIYA ZHCE CIRK"),
        ("bg2009", False, "ПОЗИЦИЯ ЛЕКЦИЯ ЛЕКЦИЯТА", "POZITSIA LEKTSIA LEKTSIYATA"),
    ],
    "ISO 9's ʹ and ʺ came back small in words in capitals": [
        ("iso9", True, "ZAGLOTNEŠʹ ʺGʺL OBʺEKT Lʹviv", "ЗАГЛОТНЕШЬ ЪГЪЛ ОБЪЕКТ Львив"),
    ],
    "Serbian nj, lj, dž standing for two letters came back as one": [
        ("sr-latin", True, "konjektura injunkcija podžanr odžaliti odživeti predželudac ponjedeljak Andžej",
         "конјектура инјункција поджанр оджалити одживети преджелудац понједељак Анджеј"),
        ("sr-latin", True, "KONJEKTURA Podžanr", "КОНЈЕКТУРА Поджанр"),
    ],
}

ROUND_TRIPS = [("iso9", "ru"), ("iso9", "uk"), ("iso9", "bg"), ("iso9", "sr"), ("sr-latin", "sr")]


def dictionary_words(name):
    path = f"/usr/share/hunspell/{name}.dic"
    if not os.path.exists(path):
        sys.exit(f"{path} is missing: scripts/setup.sh installs the hunspell dictionaries")
    with open(path, encoding="utf-8") as f:
        return [line.split("/")[0].strip() for line in f.read().splitlines()[1:]]


def words_of(language):
    stems = dictionary_words(DICTIONARIES[language])
    return list(dict.fromkeys(w.lower() for w in stems if CYRILLIC_WORD.fullmatch(w)))


def in_capitals(word, small):
    """What a word in capitals converts to, given the conversion of the word in small letters.

    A word of one letter in capitals is written like one with a capital first ("Я" Ya):
    alone, it cannot tell which of the two it is. A hyphen joins words ("Я-ОБРАЗ" Ya-OBRAZ).
    """
    if word.count("-") != small.count("-"):
        return small.upper()
    parts = zip(word.split("-"), small.split("-"))
    return "-".join(TITLE(s) if sum(ch.isalpha() for ch in w) == 1 else s.upper() for w, s in parts)


class Checker:
    def __init__(self, cli, folder):
        self.cli = cli
        self.env = dict(os.environ, ZELVANO_STANDARDS=folder)
        self.failures = 0
        self.converted = {}

    def zelvano(self, standard, lines, reverse=False):
        args = [self.cli, "convert", "--standard", standard] + (["-r"] if reverse else [])
        done = subprocess.run(args, input="\n".join(lines) + "\n", capture_output=True, text=True, env=self.env)
        if done.returncode != 0:
            sys.exit(f"zelvano-cli failed: {done.stderr}")
        return done.stdout.split("\n")[: len(lines)]

    def reference(self, kind, name, lines):
        text = "\n".join(lines) + "\n"
        if kind == "lingua":
            done = subprocess.run(["perl", "-e", LINGUA, name], input=text, capture_output=True, text=True)
        else:
            done = subprocess.run(["uconv", "-x", name], input=text, capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(f"{kind} {name} failed: {done.stderr}")
        # Canonically equivalent spellings (ICU writes ć as c and a combining accent) are equal.
        return [unicodedata.normalize("NFC", r) for r in done.stdout.split("\n")[: len(lines)]]

    def fail(self, message):
        self.failures += 1
        return "FAIL " + message

    def compare(self, standard, language, kind, name, cases, known, words):
        used = set()
        unexplained = []
        for case in cases:
            forms = [CASES[case](w) for w in words]
            for word, o, r in zip(forms, self.zelvano(standard, forms), self.reference(kind, name, forms)):
                for k in known:
                    undone = KNOWN[k](word, o, r)
                    if undone != r:
                        used.add(k)
                        r = undone
                if o != r:
                    unexplained.append(f"{word}: {o} (reference {r})")
        label = f"{standard} against {kind} {name} on {len(words)} {language} words ({', '.join(cases)})"
        report = [self.fail(f"{label}: listed difference '{k}' no longer occurs") for k in sorted(set(known) - used)]
        if unexplained:
            report.append(
                self.fail(f"{label}: {len(unexplained)} unexplained differences, e.g. " + "; ".join(unexplained[:5])))
        elif not report:
            report.append(f"ok   {label}" + (f" (known differences: {', '.join(known)})" if known else ""))
        return "\n".join(report)

    def check_capitals(self, standard, language, words):
        small = self.zelvano(standard, words)
        capitals = self.zelvano(standard, [w.upper() for w in words])
        firsts = self.zelvano(standard, [TITLE(w) for w in words])
        wrong = [f"{w.upper()}: {c} (small: {s})" for w, s, c in zip(words, small, capitals) if c != in_capitals(w, s)]
        wrong += [f"{TITLE(w)}: {t} (small: {s})" for w, s, t in zip(words, small, firsts) if t != TITLE(s)]
        label = f"{standard} capitals of {len(words)} {language} words"
        if wrong:
            return self.fail(f"{label}: {len(wrong)} words differ from their small letters, e.g. " + "; ".join(wrong[:5]))
        return f"ok   {label}"

    def round_trip(self, standard, language, words):
        lost = []
        known = set(words)
        ambiguous = 0
        for case, form in CASES.items():
            forms = [form(w) for w in words]
            latin = self.zelvano(standard, forms)
            back = self.zelvano(standard, latin, reverse=True)
            again = self.zelvano(standard, back)
            for w, lat, b, lat2 in zip(forms, latin, back, again):
                if w == b:
                    continue
                # The only words allowed to come back otherwise are those whose Latin
                # another dictionary word has too: Serbian words the dictionary spells both
                # ways (конјугација, коњугација), and ISO 9's ʹ and ʺ, which have no case
                # ("Ль" and "ЛЬ" are both Lʹ, "Ъгъл" and "ъгъл" both ʺgʺl).
                other_word = b.lower() != w.lower() and b.lower() in known
                other_case = case == "capital first" and b in (w.lower(), w.upper())
                if lat2 == lat and (other_word or other_case):
                    ambiguous += 1
                else:
                    lost.append(f"{w} -> {lat} -> {b}")
        label = f"{standard} round trip of {len(words)} {language} words in {len(CASES)} forms"
        if lost:
            return self.fail(f"{label}: {len(lost)} words changed, e.g. " + "; ".join(lost[:5]))
        return f"ok   {label}" + (f" ({ambiguous} share their Latin with another word)" if ambiguous else "")

    def serbian_latin_words(self, cyrillic_words):
        # Reading back the words of the Latin dictionary gives words of the Cyrillic one.
        # Its lines are those of the Cyrillic dictionary in Latin; a word written the same
        # in both (Roman numerals, foreign words) is no Serbian Cyrillic word to read back.
        known = set(cyrillic_words)
        pairs = zip(dictionary_words(DICTIONARIES["sr"]), dictionary_words(SERBIAN_LATIN))
        latin = list(dict.fromkeys(lat.lower() for cyr, lat in pairs if cyr.lower() in known and cyr != lat))
        unknown = []
        for case, form in CASES.items():
            back = self.zelvano("sr-latin", [form(w) for w in latin], reverse=True)
            unknown += [f"{form(w)} -> {b}" for w, b in zip(latin, back) if b.lower() not in known]
        label = f"sr-latin reading back {len(latin)} words of {SERBIAN_LATIN} in {len(CASES)} forms"
        if unknown:
            return self.fail(f"{label}: {len(unknown)} are no dictionary word, e.g. " + "; ".join(unknown[:5]))
        return f"ok   {label}"

    def regressions(self):
        for fault, cases in REGRESSIONS.items():
            wrong = [f"{standard}: {text} -> {got} (not {expected})"
                     for standard, reverse, text, expected in cases
                     for got in self.zelvano(standard, [text], reverse) if got != expected]
            print(self.fail(f"{fault}: " + "; ".join(wrong)) if wrong else f"ok   fixed: {fault}")

    def examples(self, path):
        by_standard = {}
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.startswith("#") or not line.strip():
                    continue
                standard, cyrillic, latin = line.rstrip("\n").split("\t")
                by_standard.setdefault(standard, []).append((cyrillic, latin))
        for standard, pairs in by_standard.items():
            ours = self.zelvano(standard, [c for c, _ in pairs])
            wrong = [f"{c}: {o} (document {l})" for (c, l), o in zip(pairs, ours) if o != l]
            if wrong:
                print(self.fail(f"{standard} document examples: " + "; ".join(wrong)))
            else:
                print(f"ok   {standard}: {len(pairs)} examples of the document")


def main():
    cli, folder, examples = sys.argv[1:4]
    checker = Checker(cli, folder)
    with tempfile.TemporaryDirectory() as tmp:
        # No settings store: the standards need none.
        checker.env["ZELVANO_REGISTRY"] = os.path.join(tmp, "none.db")
        words = {language: words_of(language) for language in DICTIONARIES}
        # The references and zelvano-cli run as processes of their own: two at a time.
        with ThreadPoolExecutor(max_workers=2) as pool:
            # The references are slow (perl): they see every REFERENCE_STEP-th word, and
            # every word of one letter, whose capitals they write in their own ways.
            sample = {lang: [w for i, w in enumerate(ws) if i % REFERENCE_STEP == 0 or len(w) == 1]
                      for lang, ws in words.items()}
            jobs = [pool.submit(checker.compare, s, lang, kind, name, cases, known, sample[lang])
                    for s, lang, kind, name, cases, known in COMPARISONS]
            jobs += [pool.submit(checker.check_capitals, s, lang, words[lang])
                     for s, languages in LANGUAGES.items() for lang in languages]
            jobs += [pool.submit(checker.round_trip, s, lang, words[lang]) for s, lang in ROUND_TRIPS]
            jobs.append(pool.submit(checker.serbian_latin_words, words["sr"]))
            for job in jobs:
                print(job.result(), flush=True)
        checker.regressions()
        checker.examples(examples)
    return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
