#pragma once

#include <QByteArray>
#include <QString>

// Checks xml against the ISO 20022 schema of pain.001.001.09. Empty when it
// is valid; otherwise the first problem in German, naming the element and
// its line. A schema that cannot be found or read raises AppError.
QString SepaSchemaProblem(const QByteArray& xml);

// Where the schema is read from: beside the installed program, else in the
// build tree.
QString SepaSchemaPath();
