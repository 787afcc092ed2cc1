#include "PayeeKey.h"

#include <utility>

namespace {

// What a letter is spelt as when names are compared; every other character
// but a-z and 0-9 (after capitals are made small) is left out.
const std::pair<char16_t, const char*> kSpelling[] = {
    {u'ä', "ae"}, {u'Ä', "ae"}, {u'ö', "oe"}, {u'Ö', "oe"}, {u'ü', "ue"}, {u'Ü', "ue"},
    {u'ß', "ss"}, {u'ẞ', "ss"}, {u'æ', "ae"}, {u'Æ', "ae"}, {u'œ', "oe"}, {u'Œ', "oe"},
    {u'à', "a"},  {u'á', "a"},  {u'â', "a"},  {u'ã', "a"},  {u'å', "a"},  {u'À', "a"},
    {u'Á', "a"},  {u'Â', "a"},  {u'Ã', "a"},  {u'Å', "a"},  {u'ç', "c"},  {u'Ç', "c"},
    {u'č', "c"},  {u'Č', "c"},  {u'è', "e"},  {u'é', "e"},  {u'ê', "e"},  {u'ë', "e"},
    {u'È', "e"},  {u'É', "e"},  {u'Ê', "e"},  {u'Ë', "e"},  {u'ì', "i"},  {u'í', "i"},
    {u'î', "i"},  {u'ï', "i"},  {u'Ì', "i"},  {u'Í', "i"},  {u'Î', "i"},  {u'Ï', "i"},
    {u'ñ', "n"},  {u'Ñ', "n"},  {u'ò', "o"},  {u'ó', "o"},  {u'ô', "o"},  {u'õ', "o"},
    {u'ø', "o"},  {u'Ò', "o"},  {u'Ó', "o"},  {u'Ô', "o"},  {u'Õ', "o"},  {u'Ø', "o"},
    {u'š', "s"},  {u'Š', "s"},  {u'ù', "u"},  {u'ú', "u"},  {u'û', "u"},  {u'Ù', "u"},
    {u'Ú', "u"},  {u'Û', "u"},  {u'ý', "y"},  {u'ÿ', "y"},  {u'Ý', "y"},  {u'ž', "z"},
    {u'Ž', "z"},  {u'ł', "l"},  {u'Ł', "l"},
};

const char* Spelt(char16_t c) {
    for (const auto& [letter, spelt] : kSpelling) {
        if (letter == c) {
            return spelt;
        }
    }
    return nullptr;
}

}  // namespace

QString PayeeKey(const QString& name) {
    QString key;
    key.reserve(name.size());
    for (const QChar qc : name) {
        const char16_t c = qc.unicode();
        if (c >= u'a' && c <= u'z') {
            key += qc;
        } else if (c >= u'A' && c <= u'Z') {
            key += QChar(c - u'A' + u'a');
        } else if (c >= u'0' && c <= u'9') {
            key += qc;
        } else if (const char* spelt = Spelt(c)) {
            key += QLatin1String(spelt);
        }
    }
    return key;
}

QString PayeeKeySqlFunction(const QString& schema) {
    // The same steps: the letters spelt out (capitals too: lower() leaves
    // them alone in a database made with the C locale), capitals made small,
    // everything else left out.
    QString steps = QStringLiteral("name");
    for (const auto& [letter, spelt] : kSpelling) {
        steps = QStringLiteral("replace(%1, '%2', '%3')")
                    .arg(steps, QString(QChar(letter)), QLatin1String(spelt));
    }
    return QStringLiteral(
               "CREATE OR REPLACE FUNCTION %1ueberweis_namensschluessel(name text) RETURNS text "
               "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT "
               "regexp_replace(translate(%2, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', "
               "'abcdefghijklmnopqrstuvwxyz'), '[^a-z0-9]', '', 'g') $$")
        .arg(schema.isEmpty() ? QString() : schema + u'.', steps);
}
