#!/usr/bin/env python3
"""Checks the standard transliterations against references no one here wrote.

Word lists: a few thousand words of each language taken in steps through Debian's
hunspell dictionaries (hunspell-ru, -uk, -bg, -sr). References: ICU's transforms
(uconv -x), where they implement the same system, and the examples of the standards' own
documents (tests/data/standards/examples.tsv).

Where a reference differs from the standard's document, the difference is one of the named
KNOWN differences below (each explained in the README): the test undoes it in the
reference's output and then demands exact agreement, and it fails when a listed
difference no longer occurs. Reversible systems must give back every word.

Usage: standards_reference_test.py ZELVANO_CLI STANDARDS_FOLDER EXAMPLES_FILE
"""
import os
import re
import subprocess
import sys
import tempfile
import unicodedata
from concurrent.futures import ThreadPoolExecutor

WORDS_PER_LANGUAGE = 3000
DICTIONARIES = {"ru": "ru_RU", "uk": "uk_UA", "bg": "bg_BG", "sr": "sr_RS"}
CYRILLIC_WORD = re.compile(r"[\u0400-\u04ff'’ʼ-]+")

KNOWN = {
    "middle-dot": lambda w, o, r: r.replace("·", ""),
    "e-acute": lambda w, o, r: r.replace("é", "è").replace("É", "È"),
}

# (standard, language, ICU transform, known differences)
COMPARISONS = [
    ("iso9", "ru", "Cyrillic-Latin", ["e-acute"]),
    ("bgn-pcgn", "ru", "Russian-Latin/BGN", ["middle-dot"]),
    ("sr-latin", "sr", "Serbian-Latin/BGN", []),
]

ROUND_TRIPS = [("iso9", "ru"), ("iso9", "uk"), ("iso9", "bg"), ("iso9", "sr"), ("sr-latin", "sr")]


def words_of(language):
    path = f"/usr/share/hunspell/{DICTIONARIES[language]}.dic"
    if not os.path.exists(path):
        sys.exit(f"{path} is missing: scripts/setup.sh installs hunspell-{language}")
    with open(path, encoding="utf-8") as f:
        stems = [line.split("/")[0].strip() for line in f.read().splitlines()[1:]]
    stems = [w for w in stems if CYRILLIC_WORD.fullmatch(w)]
    return stems[:: max(1, len(stems) // WORDS_PER_LANGUAGE)][:WORDS_PER_LANGUAGE]


class Checker:
    def __init__(self, cli, folder):
        self.cli = cli
        self.env = dict(os.environ, ZELVANO_STANDARDS=folder)
        self.failures = 0

    def zelvano(self, standard, lines, reverse=False):
        args = [self.cli, "convert", "--standard", standard] + (["-r"] if reverse else [])
        done = subprocess.run(args, input="\n".join(lines) + "\n", capture_output=True, text=True, env=self.env)
        if done.returncode != 0:
            sys.exit(f"zelvano-cli failed: {done.stderr}")
        return done.stdout.split("\n")[: len(lines)]

    def reference(self, name, lines):
        text = "\n".join(lines) + "\n"
        done = subprocess.run(["uconv", "-x", name], input=text, capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(f"ICU {name} failed: {done.stderr}")
        # Canonically equivalent spellings (ICU writes ć as c and a combining accent) are equal.
        return [unicodedata.normalize("NFC", r) for r in done.stdout.split("\n")[: len(lines)]]

    def fail(self, message):
        self.failures += 1
        return "FAIL " + message

    def compare(self, standard, language, name, known, words):
        ours = self.zelvano(standard, words)
        refs = self.reference(name, words)
        used = set()
        unexplained = []
        for word, o, r in zip(words, ours, refs):
            for k in known:
                undone = KNOWN[k](word, o, r)
                if undone != r:
                    used.add(k)
                    r = undone
            if o != r:
                unexplained.append(f"{word}: {o} (reference {r})")
        label = f"{standard} against ICU {name} on {len(words)} {language} words"
        report = [self.fail(f"{label}: listed difference '{k}' no longer occurs") for k in sorted(set(known) - used)]
        if unexplained:
            report.append(
                self.fail(f"{label}: {len(unexplained)} unexplained differences, e.g. " + "; ".join(unexplained[:5])))
        elif not report:
            report.append(f"ok   {label}" + (f" (known differences: {', '.join(known)})" if known else ""))
        return "\n".join(report)

    def round_trip(self, standard, language, words):
        back = self.zelvano(standard, self.zelvano(standard, words), reverse=True)
        lost = [f"{w} -> {b}" for w, b in zip(words, back) if w != b]
        label = f"{standard} round trip of {len(words)} {language} words"
        if lost:
            return self.fail(f"{label}: {len(lost)} words changed, e.g. " + "; ".join(lost[:5]))
        return f"ok   {label}"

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
        with ThreadPoolExecutor(max_workers=4) as pool:
            jobs = [pool.submit(checker.compare, s, lang, name, known, words[lang])
                    for s, lang, name, known in COMPARISONS]
            jobs += [pool.submit(checker.round_trip, s, lang, words[lang]) for s, lang in ROUND_TRIPS]
            for job in jobs:
                print(job.result())
        checker.examples(examples)
    return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
