// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/core/builtin_profiles.h"

#include "code_page_tables.h"

#include <stdexcept>

namespace zelvano::core {
namespace {

struct BuiltinRow {
    const char16_t* top;
    const char16_t* bottom;
    std::uint32_t directions;
};

// Standard: 108 rows in table order.
constexpr BuiltinRow kStandardRows[] = {
    {u"a", u"\u0430", 3},    {u"A", u"\u0410", 3},    {u"b", u"\u0431", 3},    {u"B", u"\u0411", 3},
    {u"c", u"\u0446", 3},    {u"C", u"\u0426", 3},    {u"ch", u"\u0447", 3},   {u"cH", u"\u0447", 1},
    {u"CH", u"\u0427", 3},   {u"Ch", u"\u0427", 1},   {u"d", u"\u0434", 3},    {u"D", u"\u0414", 3},
    {u"e", u"\u0435", 3},    {u"E", u"\u0415", 3},    {u"e'", u"\u0451", 3},   {u"E'", u"\u0401", 3},
    {u"e`", u"\u044D", 3},   {u"E`", u"\u042D", 3},   {u"e''", u"\u0454", 3},  {u"E''", u"\u0404", 3},
    {u"f", u"\u0444", 3},    {u"F", u"\u0424", 3},    {u"g", u"\u0433", 3},    {u"G", u"\u0413", 3},
    {u"g'`", u"\u0491", 3},  {u"g`'", u"\u0491", 1},  {u"G'`", u"\u0490", 3},  {u"G`'", u"\u0490", 1},
    {u"h", u"\u0445", 3},    {u"H", u"\u0425", 3},    {u"i", u"\u0438", 3},    {u"I", u"\u0418", 3},
    {u"i'", u"\u0456", 3},   {u"I'", u"\u0406", 3},   {u"i`", u"\u0457", 3},   {u"I`", u"\u0407", 3},
    {u"j", u"\u0436", 3},    {u"J", u"\u0416", 3},    {u"k", u"\u043A", 3},    {u"K", u"\u041A", 3},
    {u"l", u"\u043B", 3},    {u"L", u"\u041B", 3},    {u"m", u"\u043C", 3},    {u"M", u"\u041C", 3},
    {u"n", u"\u043D", 3},    {u"N", u"\u041D", 3},    {u"o", u"\u043E", 3},    {u"O", u"\u041E", 3},
    {u"p", u"\u043F", 3},    {u"P", u"\u041F", 3},    {u"q", u"\u044B", 1},    {u"Q", u"\u042B", 1},
    {u"r", u"\u0440", 3},    {u"R", u"\u0420", 3},    {u"s", u"\u0441", 3},    {u"S", u"\u0421", 3},
    {u"sh", u"\u0448", 3},   {u"sH", u"\u0448", 1},   {u"SH", u"\u0428", 3},   {u"Sh", u"\u0428", 1},
    {u"sh''", u"\u0449", 1}, {u"sH''", u"\u0449", 1}, {u"Sh''", u"\u0429", 1}, {u"SH''", u"\u0429", 1},
    {u"sch'", u"\u0449", 3}, {u"sCh'", u"\u0449", 1}, {u"scH'", u"\u0449", 1}, {u"sCH'", u"\u0449", 1},
    {u"Sch'", u"\u0429", 1}, {u"SCh'", u"\u0429", 1}, {u"ScH'", u"\u0429", 1}, {u"SCH'", u"\u0429", 3},
    {u"t", u"\u0442", 3},    {u"T", u"\u0422", 3},    {u"tc'", u"\u0446", 1},  {u"tC'", u"\u0446", 1},
    {u"Tc'", u"\u0426", 1},  {u"TC'", u"\u0426", 1},  {u"u", u"\u0443", 3},    {u"U", u"\u0423", 3},
    {u"u'", u"\u045E", 3},   {u"U'", u"\u040E", 3},   {u"v", u"\u0432", 3},    {u"V", u"\u0412", 3},
    {u"w", u"\u0448", 1},    {u"W", u"\u0428", 1},    {u"w''", u"\u0449", 1},  {u"W''", u"\u0429", 1},
    {u"x", u"\u0445", 1},    {u"X", u"\u0425", 1},    {u"y", u"\u0439", 3},    {u"Y", u"\u0419", 3},
    {u"ya", u"\u044F", 3},   {u"yA", u"\u044F", 1},   {u"YA", u"\u042F", 3},   {u"Ya", u"\u042F", 1},
    {u"yu", u"\u044E", 3},   {u"yU", u"\u044E", 1},   {u"YU", u"\u042E", 3},   {u"Yu", u"\u042E", 1},
    {u"y'", u"\u044B", 3},   {u"Y'", u"\u042B", 3},   {u"z", u"\u0437", 3},    {u"Z", u"\u0417", 3},
    {u"'", u"\u044C", 3},    {u"''", u"\u042C", 3},   {u"`", u"\u044A", 3},    {u"``", u"\u042A", 3},
};

// Fonetic: 91 rows in table order.
constexpr BuiltinRow kFoneticRows[] = {
    {u"a", u"\u0430", 3},   {u"A", u"\u0410", 3},   {u"b", u"\u0431", 3},   {u"B", u"\u0411", 3},
    {u"c", u"\u0446", 3},   {u"C", u"\u0426", 3},   {u"ch", u"\u0447", 3},  {u"cH", u"\u0447", 1},
    {u"CH", u"\u0427", 3},  {u"Ch", u"\u0427", 1},  {u"d", u"\u0434", 3},   {u"D", u"\u0414", 3},
    {u"e", u"\u0435", 3},   {u"E", u"\u0415", 3},   {u"e", u"\u0451", 2},   {u"E", u"\u0401", 2},
    {u"e", u"\u044D", 2},   {u"E", u"\u042D", 2},   {u"f", u"\u0444", 3},   {u"F", u"\u0424", 3},
    {u"g", u"\u0433", 3},   {u"G", u"\u0413", 3},   {u"h", u"\u0445", 3},   {u"H", u"\u0425", 3},
    {u"i", u"\u0438", 3},   {u"I", u"\u0418", 3},   {u"i", u"\u044B", 2},   {u"I", u"\u042B", 2},
    {u"j", u"\u0436", 1},   {u"J", u"\u0416", 1},   {u"k", u"\u043A", 3},   {u"K", u"\u041A", 3},
    {u"l", u"\u043B", 3},   {u"L", u"\u041B", 3},   {u"m", u"\u043C", 3},   {u"M", u"\u041C", 3},
    {u"n", u"\u043D", 3},   {u"N", u"\u041D", 3},   {u"o", u"\u043E", 3},   {u"O", u"\u041E", 3},
    {u"p", u"\u043F", 3},   {u"P", u"\u041F", 3},   {u"r", u"\u0440", 3},   {u"R", u"\u0420", 3},
    {u"s", u"\u0441", 3},   {u"S", u"\u0421", 3},   {u"sh", u"\u0448", 3},  {u"sH", u"\u0448", 1},
    {u"SH", u"\u0428", 3},  {u"sch", u"\u0449", 3}, {u"sCh", u"\u0449", 1}, {u"scH", u"\u0449", 1},
    {u"sCH", u"\u0449", 1}, {u"Sch", u"\u0429", 1}, {u"SCh", u"\u0429", 1}, {u"ScH", u"\u0429", 1},
    {u"SCH", u"\u0429", 3}, {u"t", u"\u0442", 3},   {u"T", u"\u0422", 3},   {u"tc", u"\u0446", 1},
    {u"tC", u"\u0446", 1},  {u"Tc", u"\u0426", 1},  {u"TC", u"\u0426", 1},  {u"u", u"\u0443", 3},
    {u"U", u"\u0423", 3},   {u"v", u"\u0432", 3},   {u"V", u"\u0412", 3},   {u"w", u"\u0448", 1},
    {u"W", u"\u0428", 1},   {u"x", u"\u0445", 1},   {u"X", u"\u0425", 1},   {u"y", u"\u0439", 3},
    {u"Y", u"\u0419", 3},   {u"ya", u"\u044F", 3},  {u"yA", u"\u044F", 1},  {u"YA", u"\u042F", 3},
    {u"Ya", u"\u042F", 1},  {u"yu", u"\u044E", 3},  {u"yU", u"\u044E", 1},  {u"YU", u"\u042E", 3},
    {u"Yu", u"\u042E", 1},  {u"z", u"\u0437", 3},   {u"Z", u"\u0417", 3},   {u"zh", u"\u0436", 3},
    {u"zH", u"\u0436", 1},  {u"ZH", u"\u0416", 3},  {u"Zh", u"\u0416", 1},  {u"'", u"\u044C", 3},
    {u"'", u"\u042C", 2},   {u"'", u"\u044A", 2},   {u"'", u"\u042A", 2},
};

// GOST: 92 rows in table order.
constexpr BuiltinRow kGostRows[] = {
    {u"a", u"\u0430", 3},   {u"A", u"\u0410", 3},   {u"b", u"\u0431", 3},   {u"B", u"\u0411", 3},
    {u"v", u"\u0432", 3},   {u"V", u"\u0412", 3},   {u"w", u"\u0432", 1},   {u"W", u"\u0412", 1},
    {u"g", u"\u0433", 3},   {u"G", u"\u0413", 3},   {u"d", u"\u0434", 3},   {u"D", u"\u0414", 3},
    {u"e", u"\u0435", 3},   {u"E", u"\u0415", 3},   {u"jo", u"\u0451", 3},  {u"jO", u"\u0451", 1},
    {u"JO", u"\u0401", 3},  {u"Jo", u"\u0401", 1},  {u"zh", u"\u0436", 3},  {u"zH", u"\u0436", 1},
    {u"ZH", u"\u0416", 3},  {u"Zh", u"\u0416", 1},  {u"z", u"\u0437", 3},   {u"Z", u"\u0417", 3},
    {u"i", u"\u0438", 3},   {u"I", u"\u0418", 3},   {u"jj", u"\u0439", 3},  {u"jJ", u"\u0439", 1},
    {u"JJ", u"\u0419", 3},  {u"Jj", u"\u0419", 1},  {u"k", u"\u043A", 3},   {u"K", u"\u041A", 3},
    {u"l", u"\u043B", 3},   {u"L", u"\u041B", 3},   {u"m", u"\u043C", 3},   {u"M", u"\u041C", 3},
    {u"n", u"\u043D", 3},   {u"N", u"\u041D", 3},   {u"o", u"\u043E", 3},   {u"O", u"\u041E", 3},
    {u"p", u"\u043F", 3},   {u"P", u"\u041F", 3},   {u"r", u"\u0440", 3},   {u"R", u"\u0420", 3},
    {u"s", u"\u0441", 3},   {u"S", u"\u0421", 3},   {u"t", u"\u0442", 3},   {u"T", u"\u0422", 3},
    {u"u", u"\u0443", 3},   {u"U", u"\u0423", 3},   {u"f", u"\u0444", 3},   {u"F", u"\u0424", 3},
    {u"kh", u"\u0445", 3},  {u"kH", u"\u0445", 1},  {u"KH", u"\u0425", 3},  {u"Kh", u"\u0425", 1},
    {u"c", u"\u0446", 3},   {u"C", u"\u0426", 3},   {u"ch", u"\u0447", 3},  {u"cH", u"\u0447", 1},
    {u"CH", u"\u0427", 3},  {u"Ch", u"\u0427", 1},  {u"sh", u"\u0448", 3},  {u"sH", u"\u0448", 1},
    {u"SH", u"\u0428", 3},  {u"Sh", u"\u0428", 1},  {u"shh", u"\u0449", 3}, {u"shH", u"\u0449", 1},
    {u"sHh", u"\u0449", 1}, {u"sHH", u"\u0449", 1}, {u"SHH", u"\u0429", 3}, {u"SHh", u"\u0429", 1},
    {u"ShH", u"\u0429", 1}, {u"Shh", u"\u0429", 1}, {u"\"", u"\u044A", 3},  {u"\"\"", u"\u042A", 3},
    {u"y", u"\u044B", 3},   {u"Y", u"\u042B", 3},   {u"'", u"\u044C", 3},   {u"''", u"\u042C", 3},
    {u"eh", u"\u044D", 3},  {u"eH", u"\u044D", 1},  {u"EH", u"\u042D", 3},  {u"Eh", u"\u042D", 1},
    {u"ju", u"\u044E", 3},  {u"jU", u"\u044E", 1},  {u"JU", u"\u042E", 3},  {u"Ju", u"\u042E", 1},
    {u"ja", u"\u044F", 3},  {u"jA", u"\u044F", 1},  {u"JA", u"\u042F", 3},  {u"Ja", u"\u042F", 1},
};

// Symbols: 76 rows in table order.
constexpr BuiltinRow kSymbolsRows[] = {
    {u"a", u"\u0430", 3},     {u"A", u"\u0410", 3},     {u"6", u"\u0431", 3},   {u"6", u"\u0411", 2},
    {u"B", u"\u0412", 3},     {u"B", u"\u0432", 2},     {u"r", u"\u0433", 3},   {u"r", u"\u0413", 2},
    {u"D", u"\u0434", 3},     {u"D", u"\u0414", 2},     {u"e", u"\u0435", 3},   {u"E", u"\u0415", 3},
    {u"e", u"\u0451", 2},     {u"E", u"\u0401", 2},     {u">|<", u"\u0436", 3}, {u"}|{", u"\u0416", 3},
    {u">-|-<", u"\u0436", 2}, {u"}-|-{", u"\u0416", 1}, {u"3", u"\u0437", 3},   {u"3", u"\u0417", 2},
    {u"u", u"\u0438", 3},     {u"U", u"\u0418", 3},     {u"u'", u"\u0439", 3},  {u"U'", u"\u0419", 3},
    {u"u`", u"\u0439", 1},    {u"U`", u"\u0419", 1},    {u"k", u"\u043A", 3},   {u"K", u"\u041A", 3},
    {u"/\\", u"\u043B", 3},   {u"JI", u"\u041B", 3},    {u"m", u"\u043C", 3},   {u"M", u"\u041C", 3},
    {u"H", u"\u043D", 3},     {u"H", u"\u041D", 2},     {u"o", u"\u043E", 3},   {u"O", u"\u041E", 3},
    {u"n", u"\u043F", 3},     {u"n", u"\u041F", 2},     {u"p", u"\u0440", 3},   {u"P", u"\u0420", 3},
    {u"c", u"\u0441", 3},     {u"C", u"\u0421", 3},     {u"T", u"\u0442", 3},   {u"T", u"\u0422", 2},
    {u"y", u"\u0443", 3},     {u"Y", u"\u0423", 3},     {u"f", u"\u0444", 1},   {u"F", u"\u0424", 1},
    {u"(|)", u"\u0444", 1},   {u"(I)", u"\u0424", 1},   {u"<|>", u"\u0444", 3}, {u"<I>", u"\u0424", 3},
    {u"x", u"\u0445", 3},     {u"X", u"\u0425", 3},     {u"L|", u"\u0446", 3},  {u"L|", u"\u0426", 2},
    {u"4", u"\u0447", 3},     {u"4", u"\u0427", 2},     {u"LLI", u"\u0428", 3}, {u"w", u"\u0448", 3},
    {u"LL|", u"\u0449", 3},   {u"LL|", u"\u0429", 2},   {u"\\", u"\u044A", 3},  {u"\\\\", u"\u042A", 2},
    {u"bI", u"\u044B", 3},    {u"bI", u"\u042B", 2},    {u"b", u"\u044C", 3},   {u"b", u"\u042C", 2},
    {u"e", u"\u044D", 2},     {u"E", u"\u042D", 2},     {u"IO", u"\u044E", 3},  {u"IO", u"\u042E", 2},
    {u"I-O", u"\u044E", 1},   {u"I-O", u"\u042E", 2},   {u"9I", u"\u044F", 3},  {u"9I", u"\u042F", 2},
};

// QWER: 74 rows in table order.
constexpr BuiltinRow kQwerRows[] = {
    {u"`", u"\u0451", 3}, {u"~", u"\u0401", 3}, {u"@", u"\"", 3},     {u"#", u"\u2116", 3}, {u"$", u";", 3},
    {u"^", u":", 3},      {u"&", u"?", 3},      {u"|", u"/", 3},      {u"q", u"\u0439", 3}, {u"w", u"\u0446", 3},
    {u"e", u"\u0443", 3}, {u"r", u"\u043A", 3}, {u"t", u"\u0435", 3}, {u"y", u"\u043D", 3}, {u"u", u"\u0433", 3},
    {u"i", u"\u0448", 3}, {u"o", u"\u0449", 3}, {u"p", u"\u0437", 3}, {u"[", u"\u0445", 3}, {u"{", u"\u0425", 3},
    {u"]", u"\u044A", 3}, {u"}", u"\u042A", 3}, {u"a", u"\u0444", 3}, {u"s", u"\u044B", 3}, {u"d", u"\u0432", 3},
    {u"f", u"\u0430", 3}, {u"g", u"\u043F", 3}, {u"h", u"\u0440", 3}, {u"j", u"\u043E", 3}, {u"k", u"\u043B", 3},
    {u"l", u"\u0434", 3}, {u";", u"\u0436", 3}, {u":", u"\u0416", 3}, {u"'", u"\u044D", 3}, {u"\"", u"\u042D", 3},
    {u"z", u"\u044F", 3}, {u"x", u"\u0447", 3}, {u"c", u"\u0441", 3}, {u"v", u"\u043C", 3}, {u"b", u"\u0438", 3},
    {u"n", u"\u0442", 3}, {u"m", u"\u044C", 3}, {u",", u"\u0431", 3}, {u"<", u"\u0411", 3}, {u".", u"\u044E", 3},
    {u">", u"\u042E", 3}, {u"/", u".", 3},      {u"?", u",", 3},      {u"Q", u"\u0419", 3}, {u"W", u"\u0426", 3},
    {u"E", u"\u0423", 3}, {u"R", u"\u041A", 3}, {u"T", u"\u0415", 3}, {u"Y", u"\u041D", 3}, {u"U", u"\u0413", 3},
    {u"I", u"\u0428", 3}, {u"O", u"\u0429", 3}, {u"P", u"\u0417", 3}, {u"A", u"\u0424", 3}, {u"S", u"\u042B", 3},
    {u"D", u"\u0412", 3}, {u"F", u"\u0410", 3}, {u"G", u"\u041F", 3}, {u"H", u"\u0420", 3}, {u"J", u"\u041E", 3},
    {u"K", u"\u041B", 3}, {u"L", u"\u0414", 3}, {u"Z", u"\u042F", 3}, {u"X", u"\u0427", 3}, {u"C", u"\u0421", 3},
    {u"V", u"\u041C", 3}, {u"B", u"\u0418", 3}, {u"N", u"\u0422", 3}, {u"M", u"\u042C", 3},
};

template <std::size_t N> std::vector<TranslationPair> RowsOf(const BuiltinRow (&rows)[N]) {
    std::vector<TranslationPair> table;
    table.reserve(N);
    for (const auto& row : rows)
        table.push_back({row.top, row.bottom, row.directions});
    return table;
}

// The byte that encodes `letter` in a code page, given the page's upper half.
unsigned char ByteOf(char16_t letter, const codepage::UpperHalf& page) {
    for (std::size_t i = 0; i < page.size(); ++i) {
        if (page[i] == letter)
            return static_cast<unsigned char>(0x80 + i);
    }
    throw std::logic_error("letter missing from code page table");
}

char16_t CharOf(unsigned char byte, const codepage::UpperHalf& page) {
    return page[byte - 0x80u];
}

// One row per letter: the letter's code in `source` read as CP1251 on top, the letter below.
void AppendCodePageRows(std::u16string_view letters, const codepage::UpperHalf& source,
                        std::vector<TranslationPair>& table) {
    for (const char16_t letter : letters) {
        const char16_t top = CharOf(ByteOf(letter, source), codepage::kCp1251);
        table.push_back({std::u16string(1, top), std::u16string(1, letter), kBothDirections});
    }
}

std::u16string CyrillicAlphabet() {
    std::u16string letters;
    for (char16_t c = u'\u0430'; c <= u'\u044F'; ++c)
        letters.push_back(c); // а to я
    for (char16_t c = u'\u0410'; c <= u'\u042F'; ++c)
        letters.push_back(c); // А to Я
    return letters;
}

constexpr char16_t kBrokenBar = u'\u00A6';
constexpr char16_t kNumeroSign = u'\u2116';

std::vector<TranslationPair> DosWinRows() {
    std::vector<TranslationPair> table;
    AppendCodePageRows(CyrillicAlphabet() + u"\u0451\u0401\u0454\u0404\u0457\u0407\u045E\u040E", codepage::kCp866,
                       table);
    table.push_back({std::u16string(1, kBrokenBar), std::u16string(1, kNumeroSign), kBothDirections});
    return table;
}

std::vector<TranslationPair> Koi8WinRows() {
    std::vector<TranslationPair> table;
    AppendCodePageRows(CyrillicAlphabet(), codepage::kKoi8R, table);
    // ё and Ё reuse the tops of с and р rather than their own KOI8-R codes; those earlier
    // rows win top to bottom, so only the reverse direction produces ё and Ё.
    const auto topOf = [&table](char16_t letter) {
        for (const auto& row : table) {
            if (row.bottom.size() == 1 && row.bottom[0] == letter)
                return row.top;
        }
        throw std::logic_error("letter missing from KOI8-R rows");
    };
    table.push_back({topOf(u'\u0441'), u"\u0451", kBothDirections});
    table.push_back({topOf(u'\u0440'), u"\u0401", kBothDirections});
    table.push_back({std::u16string(1, kBrokenBar), std::u16string(1, kNumeroSign), kBothDirections});
    return table;
}

std::vector<TranslationPair> HebRusRows() {
    std::vector<TranslationPair> table;
    for (unsigned b = codepage::kCp1255FirstLetterByte; b <= codepage::kCp1255LastLetterByte; ++b) {
        const auto hebrew =
            static_cast<char16_t>(codepage::kCp1255FirstLetter + (b - codepage::kCp1255FirstLetterByte));
        const char16_t russian = CharOf(static_cast<unsigned char>(b), codepage::kCp1251);
        table.push_back({std::u16string(1, hebrew), std::u16string(1, russian), kBothDirections});
    }
    return table;
}

struct SlotDefaults {
    std::string_view name;
    const char* langTop;
    const char* langBottom;
};

constexpr SlotDefaults kSlots[kProfileSlotCount] = {
    {"Standard", "Translit", "Cyrillic"},
    {"Fonetic", "Translit", "Cyrillic"},
    {"GOST", "Translit", "Cyrillic"},
    {"Symbols", "Symbols", "Cyrillic"},
    {"QWER", "QWERTY", "YCUKEN"},
    {"DOS-Win", "Cyrillic(DOS)", "Cyrillic(Win)"},
    {"KOI8-R-Win", "Cyrillic(KOI8-R)", "Cyrillic(Win)"},
    {"HebRus", "Hebrew", "Russian"},
    {"User1", "LangTop", "LangBottom"},
    {"User2", "LangTop", "LangBottom"},
};

std::vector<TranslationPair> BuiltinRows(std::size_t slot) {
    switch (slot) {
    case 0:
        return RowsOf(kStandardRows);
    case 1:
        return RowsOf(kFoneticRows);
    case 2:
        return RowsOf(kGostRows);
    case 3:
        return RowsOf(kSymbolsRows);
    case 4:
        return RowsOf(kQwerRows);
    case 5:
        return DosWinRows();
    case 6:
        return Koi8WinRows();
    case 7:
        return HebRusRows();
    default:
        return {};
    }
}

std::array<Profile, kProfileSlotCount> MakeBuiltinProfiles() {
    std::array<Profile, kProfileSlotCount> profiles;
    for (std::size_t slot = 0; slot < kProfileSlotCount; ++slot) {
        Profile& p = profiles[slot];
        p.translation = BuiltinRows(slot);
        p.LangTop = kSlots[slot].langTop;
        p.LangBottom = kSlots[slot].langBottom;
        for (auto& marker : p.markers.marker)
            marker = kDefaultMarker;
    }
    return profiles;
}

const std::array<Profile, kProfileSlotCount>& BuiltinProfiles() {
    static const auto profiles = MakeBuiltinProfiles();
    return profiles;
}

} // namespace

const Profile& BuiltinProfile(std::size_t slot) {
    return BuiltinProfiles().at(slot);
}

std::string_view BuiltinProfileName(std::size_t slot) {
    if (slot >= kProfileSlotCount)
        throw std::out_of_range("profile slot");
    return kSlots[slot].name;
}

ProfileSet BuiltinProfileSet() {
    ProfileSet set;
    set.profiles = BuiltinProfiles();
    set.current = 0;
    return set;
}

} // namespace zelvano::core
