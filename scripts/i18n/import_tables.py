#!/usr/bin/env python3
"""Imports the translators' Markdown tables into Kestrow's locale files.

Usage:
  import_tables.py TABLES_DIR [--out DIR] [--locale TAG]... [--check]

TABLES_DIR is the folder of the translators' Markdown files (KESTROW_TRANSLATOR_TABLES when not
given); every file in it is read. A language's texts stand under a heading that ends in "<Language> texts" (for
example "# ...: Arabic texts"):

  | key | text |
  |---|---|
  | `dialogs.qr.title` | "QR Code" |
  | `progressPage.total.count` | "Files: " `curr` "/" `n` |
  | `receivePage.subTitle` | one: "a file" ; other: `n` " files" |

A text stands in double quotes exactly as shown ("\\n" is a line break, \\" a quote, \\| a bar);
a text with arguments is its pieces in order, literal pieces quoted and arguments in backticks; a
plural text gives its forms as "one: ... ; other: ...". The alias word lists stand in a paragraph
of their own ("`aliasGenerator.adjectives`, 37 words in this order: "a", "b", ..."). A table that
serves two locales lists the keys in which the second one differs under "`sr` differs in".
One more table, with the header "locale | text before the count | text after the count", gives
the two sides of the count of the record picker's confirm button.

Every text goes into the locale's JSON file unchanged, byte for byte: blanks at either end,
no-break and other special spaces, and punctuation are kept. Arguments become the {placeholders}
that the English table uses for the same key. A key whose English text is a link ("@:general.open")
is written as the same link after checking that the table's text is the text it links to.
Keys already in a file that the tables do not give (the language names, the account texts, the
texts written by hand) are kept; keys come out in the order of the English table.

The importer is run by hand after the tables change; its output is committed. It writes nothing
and exits with 1 when a text does not fit the English key (another kind, other arguments, a key
English lacks). With --check it writes nothing and exits with 1 when a file would change.
"""

import argparse
import json
import os
import re
import sys
from collections import OrderedDict
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
DEFAULT_OUT = REPO / "app" / "resources" / "i18n"

# The heading name of a language, and the locales whose tables it gives: the first one is the
# table itself, the others are copies that differ at most in the keys listed for them.
LANGUAGES = {
    "Arabic": ["ar"],
    "Bengali": ["bn"],
    "Catalan": ["ca"],
    "Czech": ["cs"],
    "Danish": ["da"],
    "German": ["de"],
    "Greek": ["el"],
    "Spanish (Spain)": ["es-ES"],
    "Basque": ["eu"],
    "Persian": ["fa"],
    "Finnish": ["fi"],
    "Filipino": ["fil-PH"],
    "French": ["fr"],
    "Gujarati": ["gu"],
    "Hebrew": ["he"],
    "Hindi": ["hi"],
    "Hungarian": ["hu"],
    "Indonesian": ["id"],
    "Italian": ["it"],
    "Japanese": ["ja"],
    "Khmer": ["km"],
    "Korean": ["ko"],
    "Nepali": ["ne"],
    "Dutch": ["nl"],
    "Polish": ["pl"],
    "Portuguese": ["pt-PT", "pt-BR"],
    "Romanian": ["ro"],
    "Russian": ["ru"],
    "Serbian": ["sr-Cyrl", "sr"],
    "Swedish": ["sv"],
    "Thai": ["th"],
    "Turkish": ["tr"],
    "Ukrainian": ["uk"],
    "Urdu": ["ur"],
    "Vietnamese": ["vi"],
}

# How the tables name a locale in running text ("`sr` differs in", "`AppLocale.ptBr`").
LOCALE_NAMES = {"srCyrl": "sr-Cyrl", "sr": "sr", "ptPt": "pt-PT", "ptBr": "pt-BR"}

# The tables name arguments as the screens pass them; the English table names its placeholders.
ARGUMENTS = {
    "progressPage.total.count": {"curr": "done", "n": "total"},
    "progressPage.total.size": {"curr": "curr", "n": "n"},
    "progressPage.total.speed": {"speed": "speed"},
    "progressPage.total.title.sending": {"time": "detail"},
    "sendTab.selection.files": {"n": "count"},
    "sendTab.selection.size": {"size": "size"},
    "receivePage.subTitle": {"n": "count"},
    "apkPickerPage.apps": {"n": "count"},
    "webSharePage.pendingRequests": {"n": "count"},
    "dialogs.cannotOpenFile.content": {"file": "filePath"},
    "dialogs.favoriteDeleteDialog.content": {"name": "favoriteName"},
    "aliasGenerator.combination": {"adjective": "adjective", "fruit": "fruit"},
    "supplement.has_select": {"n": "count"},
}

PLURAL_FORMS = ("zero", "one", "two", "few", "many", "other")
ESCAPES = {"n": "\n", '"': '"', "|": "|", "\\": "\\"}
PLACEHOLDER = re.compile(r"\{[A-Za-z_][A-Za-z0-9_]*\}")

HEADING = re.compile(r"^#\s+(?:.*?:\s*)?(.+?) texts\s*$")
ROW = re.compile(r"^\|\s*`([A-Za-z0-9_.]+)`\s*\|(.*)\|\s*$")
VARIANT_ROW = re.compile(r"^\s+-\s+`([A-Za-z0-9_.]+)`:\s*(.*?)\s*$")
VARIANT_START = re.compile(r"`(\w+)` differs in")
WORD_LIST = re.compile(r"`aliasGenerator\.(adjectives|fruits)`[^:\"]*?(\d+) words[^:\"]*:\s*(.*)$")
COUNT_TABLE_HEADER = re.compile(r"^\|\s*locale\s*\|\s*text before the count\s*\|\s*text after the count\s*\|")
COUNT_ROW = re.compile(r"^\|\s*([A-Za-z]{2,3}(?:-[A-Za-z]+)?)\s*\|(.*)\|(.*)\|\s*$")


class TableError(Exception):
    pass


# ---------------------------------------------------------------------------------------------
# Reading cells


def read_quoted(cell, pos, where):
    """The text of the quoted piece that starts at cell[pos] and the position after it."""
    assert cell[pos] == '"'
    out = []
    pos += 1
    while pos < len(cell):
        c = cell[pos]
        if c == "\\" and pos + 1 < len(cell):
            escaped = cell[pos + 1]
            if escaped not in ESCAPES:
                raise TableError(f"{where}: unknown escape \\{escaped}")
            out.append(ESCAPES[escaped])
            pos += 2
            continue
        if c == '"':
            return "".join(out), pos + 1
        out.append(c)
        pos += 1
    raise TableError(f"{where}: unterminated quote")


def parse_pieces(cell, key, where):
    """A cell in piece notation: a text, or a dict of plural forms. Arguments become placeholders."""
    arguments = ARGUMENTS.get(key, {})
    forms = OrderedDict()
    current = None  # pieces of the text being read
    form = None
    pos = 0

    def finish():
        if current is None or not current:
            raise TableError(f"{where}: empty text")
        text = "".join(current)
        if form is None:
            return text
        if form in forms:
            raise TableError(f"{where}: form {form} given twice")
        forms[form] = text
        return None

    result = None
    current = []
    while pos < len(cell):
        c = cell[pos]
        if c.isspace():
            pos += 1
            continue
        match = re.match(r"(zero|one|two|few|many|other):", cell[pos:])
        if match:
            if form is not None:
                raise TableError(f"{where}: missing ';' before {match.group(1)}")
            if current:
                raise TableError(f"{where}: text before the plural form {match.group(1)}")
            form = match.group(1)
            pos += match.end()
            continue
        if c == ";" and form is not None:
            finish()
            form, current = None, []
            pos += 1
            continue
        if c == '"':
            text, pos = read_quoted(cell, pos, where)
            if PLACEHOLDER.search(text):
                raise TableError(f"{where}: literal text {text!r} would read as a placeholder")
            current.append(text)
            continue
        if c == "`":
            end = cell.find("`", pos + 1)
            if end < 0:
                raise TableError(f"{where}: unterminated argument")
            name = cell[pos + 1 : end]
            if name not in arguments:
                raise TableError(f"{where}: {key} takes no argument {name!r}")
            current.append("{" + arguments[name] + "}")
            pos = end + 1
            continue
        raise TableError(f"{where}: unexpected {cell[pos:pos + 20]!r}")

    if form is not None:
        finish()
    elif forms:
        if current:
            raise TableError(f"{where}: text after the plural forms")
    else:
        result = finish()
    if forms:
        if "other" not in forms:
            raise TableError(f"{where}: plural text without an other form")
        return OrderedDict((name, forms[name]) for name in PLURAL_FORMS if name in forms)
    return result


def parse_words(text, where):
    words = []
    pos = 0
    while pos < len(text):
        c = text[pos]
        if c == '"':
            word, pos = read_quoted(text, pos, where)
            words.append(word)
        elif c in ", \t":
            pos += 1
        elif c == ".":
            break  # the list ends with its full stop; a remark may follow
        else:
            raise TableError(f"{where}: unexpected {text[pos:pos + 20]!r} in a word list")
    return words


# ---------------------------------------------------------------------------------------------
# Reading the folder


class LanguageTable:
    def __init__(self, name, origin):
        self.name = name
        self.origin = origin
        self.texts = OrderedDict()  # key path -> text, plural dict or word list
        self.variants = {}  # locale tag -> {key path: text}

    def add(self, key, value, where):
        if key in self.texts:
            raise TableError(f"{where}: {key} given twice")
        self.texts[key] = value


def read_tables(folder):
    """The language tables and the count texts of the confirm button ({tag: (before, after)})."""
    files = sorted(Path(folder).glob("*.md"))
    if not files:
        raise TableError(f"{folder}: no Markdown files")
    languages = OrderedDict()
    counts = {}
    for file in files:
        lines = file.read_text(encoding="utf-8").split("\n")
        table = None
        variant = None
        in_count_table = False
        for number, line in enumerate(lines, 1):
            where = f"{file.name}:{number}"
            if line.startswith("# "):
                table, variant, in_count_table = None, None, False
                heading = HEADING.match(line)
                if heading and heading.group(1) in LANGUAGES:
                    name = heading.group(1)
                    if name in languages:
                        raise TableError(f"{where}: second table of {name}")
                    table = languages[name] = LanguageTable(name, where)
                continue
            if COUNT_TABLE_HEADER.match(line):
                in_count_table = True
                continue
            if in_count_table:
                if not line.startswith("|"):
                    in_count_table = False
                    continue
                row = COUNT_ROW.match(line)
                if not row:
                    continue
                before, after = row.group(2).strip(), row.group(3).strip()
                # A cell that is not one quoted text leaves the wording to the file.
                if re.fullmatch(r'"(?:[^"\\]|\\.)*"', before) and re.fullmatch(r'"(?:[^"\\]|\\.)*"', after):
                    counts[row.group(1)] = (read_quoted(before, 0, where)[0], read_quoted(after, 0, where)[0])
                continue
            if table is None:
                continue
            start = VARIANT_START.search(line)
            if start and line.lstrip().startswith("- "):
                tag = LOCALE_NAMES.get(start.group(1))
                if tag is None or tag not in LANGUAGES[table.name][1:]:
                    raise TableError(f"{where}: {start.group(1)} is no second locale of {table.name}")
                variant = table.variants.setdefault(tag, OrderedDict())
                continue
            if variant is not None:
                row = VARIANT_ROW.match(line)
                if row:
                    variant[row.group(1)] = parse_pieces(row.group(2), row.group(1), where)
                    continue
                if line.strip() and not line.startswith(" "):
                    variant = None
            row = ROW.match(line)
            if row:
                key = row.group(1)
                if key.startswith("aliasGenerator.") and key != "aliasGenerator.combination":
                    raise TableError(f"{where}: word lists stand in a paragraph of their own")
                table.add(key, parse_pieces(row.group(2), key, where), where)
                continue
            words = WORD_LIST.search(line)
            if words:
                key = "aliasGenerator." + words.group(1)
                listed = parse_words(words.group(3), where)
                if len(listed) != int(words.group(2)):
                    raise TableError(f"{where}: {key} says {words.group(2)} words but lists {len(listed)}")
                table.add(key, listed, where)
    missing = [name for name in LANGUAGES if name not in languages]
    if missing:
        raise TableError(f"{folder}: no table for {', '.join(missing)}")
    return languages, counts


# ---------------------------------------------------------------------------------------------
# The JSON files


def is_plural(value):
    return (
        isinstance(value, dict)
        and bool(value)
        and all(name in PLURAL_FORMS and isinstance(text, str) for name, text in value.items())
    )


def flatten(document, prefix=""):
    flat = OrderedDict()
    for name, value in document.items():
        path = prefix + name
        if isinstance(value, dict) and not is_plural(value):
            flat.update(flatten(value, path + "."))
        else:
            flat[path] = value
    return flat


def nest(flat):
    document = OrderedDict()
    for path, value in flat.items():
        node = document
        parts = path.split(".")
        for part in parts[:-1]:
            node = node.setdefault(part, OrderedDict())
        node[parts[-1]] = value
    return document


def load_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f, object_pairs_hook=OrderedDict)


def dump_json(document):
    return json.dumps(document, ensure_ascii=False, indent=2) + "\n"


def placeholders(value):
    texts = value.values() if isinstance(value, dict) else [value]
    return {m.group(0) for text in texts for m in PLACEHOLDER.finditer(text)}


def resolve(key, own, english, depth=0):
    """The text a key shows in a locale: its own text, else English, links followed."""
    value = own.get(key, english.get(key))
    if isinstance(value, str) and value.startswith("@:") and depth < 8:
        return resolve(value[2:], own, english, depth + 1)
    return value


def build_locale(tag, imported, existing, english, problems, notes):
    """The locale's keys: the imported texts over the file's own, in the English order. Texts
    that cannot go in are added to `problems`, remarks to `notes`."""
    merged = OrderedDict(existing)
    for key, value in imported.items():
        base = english.get(key)
        if base is None:
            problems.append(f"{tag}: {key} is no key of the English table")
            continue
        if isinstance(base, list) != isinstance(value, list) or is_plural(base) != is_plural(value):
            problems.append(f"{tag}: {key} is not of the English key's kind")
            continue
        if not isinstance(value, list) and placeholders(value) != placeholders(base):
            problems.append(f"{tag}: {key} has arguments {sorted(placeholders(value))}, "
                            f"English {sorted(placeholders(base))}")
            continue
        if key in existing and existing[key] != value and key not in linked_keys(english):
            notes.append(f"{tag}: {key} differs from the text already in the file; the table's text is used")
        merged[key] = value
    # A linked key keeps its link when the table gives the text it links to.
    for key in linked_keys(english):
        if key in imported:
            target = english[key][2:]
            if resolve(target, merged, english) == imported[key]:
                merged[key] = english[key]
            else:
                notes.append(f"{tag}: {key} is {imported[key]!r}, not the text of {target}; kept as a text")
    ordered = OrderedDict((key, merged[key]) for key in english if key in merged)
    for key in merged:
        if key not in english:
            problems.append(f"{tag}: {key} is no key of the English table")
    return ordered


def linked_keys(english):
    return [key for key, value in english.items() if isinstance(value, str) and value.startswith("@:")]


def main(argv=None):
    parser = argparse.ArgumentParser(description="Imports the translators' Markdown tables into the locale files.")
    parser.add_argument("tables", nargs="?", default=os.environ.get("KESTROW_TRANSLATOR_TABLES"),
                        help="folder of Markdown tables (default: $KESTROW_TRANSLATOR_TABLES)")
    parser.add_argument("--out", default=str(DEFAULT_OUT), help="folder of the locale files (default: %(default)s)")
    parser.add_argument("--english", default=str(DEFAULT_OUT / "en.json"), help="the English table")
    parser.add_argument("--locale", action="append", help="import only this locale (repeatable)")
    parser.add_argument("--check", action="store_true", help="write nothing; exit 1 if a file would change")
    args = parser.parse_args(argv)
    if not args.tables:
        parser.error("give the folder of the tables or set KESTROW_TRANSLATOR_TABLES")

    try:
        languages, counts = read_tables(args.tables)
    except (TableError, OSError) as error:
        print(f"import_tables: {error}", file=sys.stderr)
        return 2

    english = flatten(load_json(args.english))
    per_locale = OrderedDict()
    for name, table in languages.items():
        tags = LANGUAGES[name]
        for tag in tags:
            texts = OrderedDict(table.texts)
            texts.update(table.variants.get(tag, {}))
            per_locale[tag] = texts
    for tag, (before, after) in counts.items():
        if tag in per_locale:
            per_locale[tag]["supplement.has_select"] = before + "{count}" + after

    wanted = args.locale or list(per_locale)
    unknown = [tag for tag in wanted if tag not in per_locale]
    if unknown:
        print(f"import_tables: no table for {', '.join(unknown)}", file=sys.stderr)
        return 2

    problems = []
    notes = []
    results = OrderedDict()
    out = Path(args.out)
    for tag in wanted:
        file = out / f"{tag}.json"
        existing = flatten(load_json(file)) if file.exists() else OrderedDict()
        keys = build_locale(tag, per_locale[tag], existing, english, problems, notes)
        results[file] = dump_json(nest(keys))
        print(f"{tag}: {len(per_locale[tag])} texts from the tables, {len(keys)} keys in {file.name}")
    for note in notes:
        print(f"import_tables: {note}", file=sys.stderr)
    if problems:
        for problem in problems:
            print(f"import_tables: {problem}", file=sys.stderr)
        print("import_tables: nothing written", file=sys.stderr)
        return 1

    changed = []
    for file, text in results.items():
        old = file.read_text(encoding="utf-8") if file.exists() else None
        if old == text:
            continue
        changed.append(file.name)
        if not args.check:
            out.mkdir(parents=True, exist_ok=True)
            file.write_text(text, encoding="utf-8")
    if args.check and changed:
        print(f"import_tables: would change {', '.join(changed)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
