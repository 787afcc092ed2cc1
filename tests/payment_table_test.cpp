#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>

#include "AppError.h"
#include "ByteArena.h"
#include "Collation.h"
#include "KeyEntries.h"
#include "KeyLoader.h"
#include "PaymentTable.h"
#include "Sqlite.h"
#include "Store.h"
#include "StoreFile.h"
#include "TestSupport.h"

namespace {

const QString kClosed = QStringLiteral("Operation bei geschlossener Datenmenge nicht ausführbar");

// Names of all records in the table's current ordering.
QStringList Names(PaymentTable& table) {
    QStringList names;
    for (qsizetype i = 0; i < table.RecordCount(); ++i) {
        names << table.RecordAt(i)[PaymentField::Emp_Name];
    }
    return names;
}

class PaymentTableTest : public ::testing::Test {
  protected:
    QString dir() const { return tmp_.path(); }
    void Open(const std::vector<PaymentRecord>& rows) {
        WriteStore(dir(), rows);
        table_.Open(dir());
    }
    // A store of 3000 rows with 8 KiB overwritten at this fraction of the
    // file: the schema on the first page stays whole, the rows' pages do not.
    void WriteStoreDamagedAt(double fraction) {
        std::vector<PaymentRecord> rows;
        for (int i = 0; i < 3000; ++i) {
            rows.push_back(NameIdent(QStringLiteral("Name %1").arg(i), QString::number(i)));
        }
        WriteStore(dir(), rows);
        QFile file(StoreFilePath(dir()));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_GT(file.size(), 40000);
        file.seek(static_cast<qint64>(static_cast<double>(file.size()) * fraction));
        file.write(QByteArray(8192, '\xff'));
    }
    QTemporaryDir tmp_;
    PaymentTable table_;
};

TEST(Collation, SortsAsAGermanOfficeExpects) {
    // Each list is in ascending order.
    const QStringList ordered[] = {
        {"9", "10", "011", "100", "A2", "a10"},
        {"Abel", "ägidius", "Ahrens", "Zander"},
        {"Mueller", "Muller", "Müller", "Mullerin"},
        {"Strasse", "Straße", "Strassen"},
    };
    for (const QStringList& list : ordered) {
        for (int i = 1; i < list.size(); ++i) {
            EXPECT_LE(SortKey(list[i - 1]), SortKey(list[i])) << list[i - 1].toStdString();
        }
    }
    EXPECT_EQ(SortKey(QStringLiteral("MÜLLER")), SortKey(QStringLiteral("müller")));
    EXPECT_EQ(SortKey(QStringLiteral("Straße")), SortKey(QStringLiteral("STRASSE")));
    EXPECT_EQ(SortKey(QStringLiteral("007")), SortKey(QStringLiteral("7")));
}

// Keys made from the bytes the store holds are the keys of the texts read
// from them, and bytes that are not UTF-8 are kept as they read.
TEST(Collation, KeysOfStoredBytesAreTheKeysOfTheirTexts) {
    const QByteArray texts[] = {
        "",
        "Zander 0042",
        "M\xC3\xBCller, J\xC3\xBCrgen",
        "STRA\xC3\x9F"
        "E",
        "\xE1\xBA\x9E"
        "e",                 // capital sharp s, three bytes
        "Cafe\xCC\x81",      // a combining accent
        "\xE2\x82\xAC 100",  // the euro sign
        "\xF0\x9F\x98\x80 Gr\xC3\xBC\xC3\x9F"
        "e",  // four bytes: two units
        "\xEF\xBB\xBFmit BOM",
        "\xC5\x81\xC3\xB3\x64\xC5\xBA",  // letters beyond Latin-1 in two bytes
        // Not UTF-8: a lone trail byte, a cut sequence, an overlong form, Latin-1.
        "a\x80z",
        "Ende \xC3",
        "\xC0\xAF",
        "M\xFCller",
    };
    for (const QByteArray& bytes : texts) {
        ByteArena arena;
        const KeyEntry entry = MakeKeyEntry(arena, 1, QByteArrayView(bytes), QByteArrayView(bytes));
        const QString text = QString::fromUtf8(bytes);
        const std::string shown = bytes.toHex(' ').toStdString();
        EXPECT_EQ(entry.Ident().toByteArray(), text.toUtf8()) << shown;
        EXPECT_EQ(entry.IdentKey().toByteArray(), SortKey(text)) << shown;
        EXPECT_EQ(entry.NameKey().toByteArray(), SortKey(text)) << shown;
    }
}

// Rows read in parts in any order are found by their row id, of a row read
// twice the last reading counts, and rows removed and added later are
// found or not.
TEST(KeyEntries, FindEveryRowByItsRowId) {
    ByteArena bytes;
    const auto entry = [&](qint64 rowid, const char* name) {
        return MakeKeyEntry(bytes, rowid, QByteArrayView("1"), QByteArrayView(name));
    };
    std::vector<std::vector<KeyEntry>> parts = {
        {entry(30, "c"), entry(10, "a"), entry(20, "b")},  // out of order
        {entry(-5, "minus"), entry(40, "d")},              // overlaps the first
        {entry(50, "e"), entry(50, "e again")},            // read twice
        {},
        {entry(45, "between")},  // after an empty part, before the one before it
    };
    KeyEntries entries;
    entries.Assign(std::move(parts), std::move(bytes));
    const std::map<qint64, QByteArray> expected = {{-5, "minus"},  {10, "a"}, {20, "b"},
                                                   {30, "c"},      {40, "d"}, {45, "between"},
                                                   {50, "e again"}};
    const auto check = [&](const std::map<qint64, QByteArray>& rows) {
        ASSERT_EQ(entries.Size(), rows.size());
        ASSERT_EQ(entries.All().size(), rows.size());
        for (const auto& [rowid, name] : rows) {
            ASSERT_NE(entries.Find(rowid), nullptr) << rowid;
            EXPECT_EQ(entries.Find(rowid)->Name().toByteArray(), name) << rowid;
        }
        for (const qint64 missing : {-6LL, 0LL, 15LL, 47LL, 70LL}) {
            if (!rows.contains(missing)) {
                EXPECT_EQ(entries.Find(missing), nullptr) << missing;
            }
        }
    };
    check(expected);

    std::map<qint64, QByteArray> now = expected;
    entries.Remove(20);
    now.erase(20);
    check(now);
    const KeyEntry* read = entries.Find(30);
    EXPECT_EQ(&entries.Put(entries.Make(30, QStringLiteral("1"), QStringLiteral("c neu"))), read);
    now[30] = "c neu";
    entries.Put(entries.Make(20, QStringLiteral("1"), QStringLiteral("b neu")));
    now[20] = "b neu";
    entries.Put(entries.Make(70, QStringLiteral("1"), QStringLiteral("neu")));
    now[70] = "neu";
    check(now);
    entries.Remove(70);
    now.erase(70);
    check(now);
}

TEST_F(PaymentTableTest, OpeningRefusesWhatItCannotUseAndChangesNothing) {
    const QString missing_dir = dir() + QStringLiteral("/fehlt");
    EXPECT_EQ(ErrorOf([&] { table_.Open(missing_dir); }),
              QStringLiteral("Das Verzeichnis %1 existiert nicht.").arg(missing_dir));
    EXPECT_FALSE(QDir(missing_dir).exists());

    const QString db = StoreFilePath(dir());
    EXPECT_EQ(ErrorOf([&] { table_.Open(dir()); }),
              QStringLiteral("Die Tabelle %1 existiert nicht.").arg(db));
    EXPECT_FALSE(QFile::exists(db));

    struct Case {
        QByteArray bytes;
        QString message;
    };
    // The start of a Paradox 7 table: record size, header size, file type,
    // maximum table size, and the version byte at 0x39.
    QByteArray paradox(0x800, '\0');
    paradox[0x00] = 0x5A;
    paradox[0x03] = 0x08;
    paradox[0x05] = 0x02;
    paradox[0x39] = 0x0C;
    const Case cases[] = {
        {paradox,
         QStringLiteral("Die Datei %1 ist eine Tabelle des alten Programms "
                        "(Paradox) und muss zuerst übernommen werden: Benennen Sie sie um, "
                        "etwa in DATEN-alt.DB, und rufen Sie dann „ueberweis-db "
                        "import ")},
        {"Name;Konto\n", QStringLiteral("Die Datei %1 ist keine Tabelle dieses Programms.")},
    };
    for (const Case& c : cases) {
        QFile file(db);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        const QString message = ErrorOf([&] { table_.Open(dir()); });
        EXPECT_TRUE(message.startsWith(c.message.arg(db))) << message.toStdString();
        EXPECT_EQ(ReadFileBytes(db), c.bytes);
        EXPECT_FALSE(table_.IsOpen());
    }

    // An SQLite file of some other program.
    QFile::remove(db);
    OtherProgram(db).Exec(QStringLiteral("CREATE TABLE DATEN (Name TEXT)"));
    const QByteArray before = ReadFileBytes(db);
    EXPECT_EQ(
        ErrorOf([&] { table_.Open(dir()); }),
        QStringLiteral("Die Datei %1 enthält keine Tabelle DATEN mit dem Feld Emp_Name.").arg(db));
    EXPECT_EQ(ReadFileBytes(db), before);
}

TEST_F(PaymentTableTest, EveryOperationOnAClosedTableFails) {
    const std::function<void()> operations[] = {
        [&] { table_.CommitAndReload(); },
        [&] { table_.Field(QStringLiteral("Betrag")); },
        [&] { table_.SetField(QStringLiteral("Betrag"), QStringLiteral("1,00")); },
        [&] { table_.Edit(); },
        [&] { table_.Insert(); },
        [&] { table_.Delete(); },
        [&] { table_.First(); },
        [&] { table_.Next(); },
        [&] { table_.Prior(); },
        [&] { table_.Last(); },
        [&] { table_.AtEnd(); },
        [&] { table_.SelectIndex(QStringLiteral("IName")); },
        [&] { table_.FindKeyExact(QStringLiteral("1")); },
        [&] { table_.FindNearest(QStringLiteral("A")); },
    };
    for (const auto& operation : operations) {
        EXPECT_EQ(ErrorOf(operation), kClosed);
    }
}

// Sorting all rows at once puts them where inserting them one by one does,
// for keys that share long beginnings, end inside one another, differ only
// after many bytes or not at all; so does sorting the index by Ident in the
// pass that sorts the opening ordering.
TEST(Ordering, SortingAllAtOnceAgreesWithInsertingOneByOne) {
    const QString long_start = QStringLiteral("Gemeinschaftspraxis Dr. Mustermann und Partner ");
    std::vector<std::pair<QString, QString>> texts = {
        {QString(), QString()},  // an empty key
        {QStringLiteral("a"), QStringLiteral("b")},
        {QStringLiteral("A"), QStringLiteral("b")},  // ties on the key, not the text
        {QStringLiteral("a"), QStringLiteral("b")},  // a true tie: the row id decides
        {QStringLiteral("Müller"), QStringLiteral("9")},
        {QStringLiteral("Muller"), QStringLiteral("10")},
        {QStringLiteral("Mueller"), QStringLiteral("010")},
        {long_start, QStringLiteral("1")},
        {long_start + u'x', QStringLiteral("1")},
        {long_start + QChar(u'\0'), QStringLiteral("1")},
        {QString(15, u'z'), QString(17, u'z')},
        {QString(16, u'z'), QString(16, u'z')},
        {QString(17, u'z'), QString(15, u'z')},
        {QString(23, u'z'), QString(25, u'z')},
        {QString(24, u'z'), QString(24, u'z')},
        {QString(25, u'z'), QString(23, u'z')},
    };
    for (int i = 0; i < 300; ++i) {
        // Runs of equal first blocks, with the rest decided late.
        texts.push_back({long_start + QString::number((i * 7919) % 97),
                         QStringLiteral("Name %1").arg((i * 104729) % 31)});
    }
    ByteArena bytes;
    std::vector<KeyEntry> entries;
    for (size_t i = 0; i < texts.size(); ++i) {
        entries.push_back(MakeKeyEntry(bytes, static_cast<qint64>(texts.size() - i),
                                       texts[i].second, texts[i].first));
    }
    std::vector<const KeyEntry*> rows;
    for (const KeyEntry& entry : entries) {
        rows.push_back(&entry);
    }
    for (const OrderingKind kind :
         {OrderingKind::IdentName, OrderingKind::IIdent, OrderingKind::IName}) {
        Ordering sorted(kind);
        sorted.Assign(rows);
        Ordering inserted(kind);
        for (const KeyEntry* row : rows) {
            inserted.Insert(row);
        }
        ASSERT_EQ(sorted.Size(), inserted.Size());
        for (qsizetype i = 0; i < sorted.Size(); ++i) {
            EXPECT_EQ(sorted.At(i), inserted.At(i)) << int(kind) << " at " << i;
        }
    }
    // The index by Ident, sorted in the same pass as the opening ordering.
    Ordering by_ident_name(OrderingKind::IdentName);
    Ordering refined(OrderingKind::IIdent);
    by_ident_name.AssignWithRefined(rows, refined);
    Ordering by_ident(OrderingKind::IIdent);
    by_ident.Assign(rows);
    ASSERT_EQ(refined.Size(), by_ident.Size());
    for (qsizetype i = 0; i < by_ident.Size(); ++i) {
        EXPECT_EQ(refined.At(i), by_ident.At(i)) << "refined at " << i;
    }
}

// A table large enough to be read on two threads: every row gets its keys,
// and every ordering comes out sorted.
TEST_F(PaymentTableTest, ALargeTableIsReadWithEveryKeyAndSorted) {
    std::vector<PaymentRecord> rows;
    for (int i = 0; i < 60000; ++i) {
        const int r = (i * 7919) % 60000;
        rows.push_back(
            NameIdent(QStringLiteral("Müller, Anna %1").arg(r), QString::number(r % 977)));
    }
    WriteStore(dir(), rows);
    const std::unique_ptr<Store> store = OpenStore(dir());
    const std::atomic<bool> never = false;
    const LoadedKeys keys = LoadKeys(*store, never, true, 20000);
    ASSERT_EQ(keys.entries.Size(), rows.size());
    for (const KeyEntry* entry : keys.entries.All()) {
        ASSERT_EQ(entry->IdentKey(), SortKey(QString::fromUtf8(entry->Ident()))) << entry->rowid;
        ASSERT_EQ(entry->NameKey(), SortKey(QString::fromUtf8(entry->Name()))) << entry->rowid;
    }
    for (const Ordering& ordering : keys.orderings) {
        ASSERT_EQ(ordering.Size(), static_cast<qsizetype>(rows.size()));
        for (qsizetype i = 1; i < ordering.Size(); ++i) {
            const QByteArray before =
                SortKey(QString::fromUtf8(ordering.KeyText(ordering.At(i - 1))));
            const QByteArray after = SortKey(QString::fromUtf8(ordering.KeyText(ordering.At(i))));
            ASSERT_LE(before, after) << int(ordering.Kind()) << " at " << i;
            ASSERT_EQ(ordering.PositionOf(ordering.At(i)), i);
        }
    }
}

// A table whose row ids lie far apart, negative ones too, read in two
// shares at once: every row is read once, and the orderings are those of
// reading it all at once.
TEST_F(PaymentTableTest, ReadingInSharesGivesWhatReadingAtOnceGives) {
    std::vector<PaymentRecord> rows;
    for (int i = 0; i < 3000; ++i) {
        rows.push_back(NameIdent(QStringLiteral("Name %1").arg((i * 7919) % 701),
                                 QString::number((i * 104729) % 1009)));
    }
    WriteStore(dir(), rows);
    {
        SqliteDb db(StoreFilePath(dir()), SqliteDb::Mode::ReadWrite);
        db.Exec(QStringLiteral("UPDATE DATEN SET rowid = (rowid - 1500) * 1000000007"));
    }
    const std::unique_ptr<Store> store = OpenStore(dir());
    std::vector<qint64> read;
    const std::vector<KeyScan> scans = store->KeyScans(100, 2);
    ASSERT_EQ(scans.size(), 2u);
    for (const KeyScan& scan : scans) {
        scan.read([&](qint64 rowid, QByteArrayView, QByteArrayView) { read.push_back(rowid); });
    }
    std::sort(read.begin(), read.end());
    EXPECT_EQ(std::adjacent_find(read.begin(), read.end()), read.end());
    EXPECT_EQ(read.size(), rows.size());

    const std::atomic<bool> never = false;
    const LoadedKeys at_once = LoadKeys(*store, never, true, std::numeric_limits<qint64>::max());
    const LoadedKeys in_shares = LoadKeys(*store, never, true, 100);
    ASSERT_EQ(in_shares.entries.Size(), rows.size());
    for (size_t kind = 0; kind < at_once.orderings.size(); ++kind) {
        const Ordering& expected = at_once.orderings[kind];
        const Ordering& actual = in_shares.orderings[kind];
        ASSERT_EQ(actual.Size(), expected.Size());
        for (qsizetype i = 0; i < expected.Size(); ++i) {
            ASSERT_EQ(actual.At(i)->rowid, expected.At(i)->rowid) << kind << " at " << i;
        }
    }
}

TEST_F(PaymentTableTest, ADamagedTableReadInSharesIsReported) {
    // Among the rows of the second share, read on a thread of its own.
    WriteStoreDamagedAt(0.75);
    const std::unique_ptr<Store> store = OpenStore(dir());
    const std::atomic<bool> never = false;
    const QString message = ErrorOf([&] { LoadKeys(*store, never, true, 500); });
    EXPECT_TRUE(message.contains(StoreFilePath(dir()))) << message.toStdString();
}

// Saved edits move their row in every ordering to where a table opened
// afresh has it: to the front, to the end, a step either way, not at all,
// and by a change of the amount only.
TEST_F(PaymentTableTest, SavedEditsMoveTheirRowWhereOpeningAfreshPutsIt) {
    std::vector<PaymentRecord> rows;
    for (int i = 0; i < 40; ++i) {
        rows.push_back(NameIdent(QStringLiteral("Name %1").arg(i, 2, 10, QLatin1Char('0')),
                                 QString::number(i % 7)));
    }
    Open(rows);
    struct Edit {
        const char* index;  // ordering the edit is made in; none: the opening one
        qsizetype position;
        PaymentField field;
        const char* text;
    };
    const auto same_as_afresh = [this](const QStringList& indexes) {
        PaymentTable afresh;
        afresh.Open(dir());
        for (const QString& index : indexes) {
            if (!index.isEmpty()) {
                table_.SelectIndex(index);
                afresh.SelectIndex(index);
            }
            ASSERT_EQ(table_.RecordCount(), afresh.RecordCount());
            for (qsizetype i = 0; i < afresh.RecordCount(); ++i) {
                ASSERT_TRUE(table_.RecordAt(i) == afresh.RecordAt(i))
                    << index.toStdString() << " at " << i;
            }
        }
    };
    const auto make = [this](const Edit& edit) {
        if (*edit.index) {
            table_.SelectIndex(QString::fromLatin1(edit.index));
        }
        table_.MoveTo(edit.position);
        table_.Edit();
        table_.SetField(edit.field, QString::fromLatin1(edit.text));
        table_.CommitAndReload();
        EXPECT_EQ(table_.Field(edit.field), QString::fromLatin1(edit.text)) << edit.text;
    };
    for (const Edit& edit : {
             Edit{"", 5, PaymentField::Ident, "6"},            // to a later ident
             Edit{"", 39, PaymentField::Ident, "0"},           // from the end to the front
             Edit{"", 20, PaymentField::Emp_Name, "Name 99"},  // within the same ident
             Edit{"", 3, PaymentField::Betrag, "12,50"},       // not a key at all
         }) {
        make(edit);
    }
    same_as_afresh({QString()});
    for (const Edit& edit : {
             Edit{"IName", 20, PaymentField::Emp_Name, "Aaron"},     // to the front
             Edit{"IName", 0, PaymentField::Emp_Name, "Zuse"},       // from the front to the end
             Edit{"IName", 10, PaymentField::Emp_Name, "Name 10a"},  // a step back
             Edit{"IName", 12, PaymentField::Emp_Name, "Name 10"},   // a step forward
             Edit{"IIdent", 17, PaymentField::Emp_Name, "Name 17"},  // the same text again
             Edit{"IIdent", 30, PaymentField::Ident, "1"},           // to another ident
         }) {
        make(edit);
    }
    same_as_afresh({QStringLiteral("IIdent"), QStringLiteral("IName")});
}

TEST_F(PaymentTableTest, OpeningInTheBackgroundWaitsWhereTheKeysAreNeeded) {
    std::vector<PaymentRecord> rows;
    for (int i = 0; i < 3000; ++i) {
        rows.push_back(NameIdent(QStringLiteral("Name %1").arg(i), QString::number(3000 - i)));
    }
    WriteStore(dir(), rows);

    // Until the keys are taken in, the table shows nothing; a command reads
    // them when nobody has started reading them yet...
    table_.BeginOpen(dir());
    EXPECT_TRUE(table_.IsOpen());
    EXPECT_TRUE(table_.IsLoading());
    EXPECT_EQ(table_.Field(PaymentField::Ident), QString());
    table_.Next();
    EXPECT_FALSE(table_.IsLoading());
    EXPECT_EQ(table_.RecordCount(), 3000);
    EXPECT_EQ(table_.Field(PaymentField::Ident), QStringLiteral("2"));

    // ...and waits for them while they are read on the other thread.
    table_.BeginOpen(dir());
    table_.ReadKeysInBackground();
    table_.Last();
    EXPECT_FALSE(table_.IsLoading());
    EXPECT_EQ(table_.RecordCount(), 3000);
    EXPECT_EQ(table_.Field(PaymentField::Ident), QStringLiteral("3000"));

    // The event that says the keys are there comes through the event loop.
    int arrived = 0;
    QObject::connect(&table_, &PaymentTable::KeysArrived, [&] { ++arrived; });
    table_.BeginOpen(dir());
    table_.ReadKeysInBackground();
    while (arrived == 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    EXPECT_TRUE(table_.IsLoading());
    table_.FinishOpening();
    EXPECT_EQ(table_.Field(PaymentField::Ident), QStringLiteral("1"));

    // Closing while the keys are read stops the reading; opening again works.
    table_.BeginOpen(dir());
    table_.ReadKeysInBackground();
    table_.Close();
    EXPECT_FALSE(table_.IsOpen());
    EXPECT_FALSE(table_.IsLoading());
    table_.Open(dir());
    EXPECT_EQ(table_.RecordCount(), 3000);
}

TEST_F(PaymentTableTest, ADamagedTableFoundWhileReadingTheKeysIsReportedAndClosed) {
    WriteStoreDamagedAt(0.5);
    table_.BeginOpen(dir());
    const QString message = ErrorOf([&] { table_.First(); });
    EXPECT_TRUE(message.contains(StoreFilePath(dir()))) << message.toStdString();
    EXPECT_FALSE(table_.IsOpen());
    EXPECT_EQ(ErrorOf([&] { table_.First(); }), kClosed);
}

TEST_F(PaymentTableTest, AnEditThatChangedNothingWritesNothing) {
    Open({NameIdent("Abel", "1")});
    // An edit that changed nothing is dropped: nothing is written.
    const QByteArray before = ReadFileBytes(StoreFilePath(dir()));
    table_.Edit();
    table_.SetField(QStringLiteral("Zweck"), QStringLiteral("x"));
    table_.SetField(QStringLiteral("Zweck"), QString());
    table_.CommitAndReload();
    EXPECT_EQ(table_.State(), RecordState::Browsing);
    EXPECT_EQ(ReadFileBytes(StoreFilePath(dir())), before);
}

TEST_F(PaymentTableTest, AnotherProgramsChangesAreSeenAtTheNextCommitAndReload) {
    Open({NameIdent("Abel", "1"), NameIdent("Berg", "2")});
    table_.Next();
    ExecOnStore(dir(), QStringLiteral("UPDATE DATEN SET Betrag = '9,99' WHERE Ident = '2'"));
    ExecOnStore(dir(), QStringLiteral("INSERT INTO DATEN (Emp_Name, Ident) VALUES ('Aal', '0')"));
    EXPECT_EQ(table_.Field(QStringLiteral("Betrag")), QString());
    table_.CommitAndReload();
    EXPECT_EQ(table_.Field(QStringLiteral("Betrag")), QStringLiteral("9,99"));
    EXPECT_EQ(table_.Field(QStringLiteral("Emp_Name")), QStringLiteral("Berg"));
    EXPECT_EQ(Names(table_), QStringList({"Aal", "Abel", "Berg"}));

    // The current record deleted elsewhere: its neighbour becomes current.
    ExecOnStore(dir(), QStringLiteral("DELETE FROM DATEN WHERE Ident = '2'"));
    table_.CommitAndReload();
    EXPECT_EQ(table_.Field(QStringLiteral("Emp_Name")), QStringLiteral("Abel"));

    // Edited here while deleted elsewhere: what was typed is kept.
    table_.Edit();
    table_.SetField(QStringLiteral("Betrag"), QStringLiteral("1,00"));
    ExecOnStore(dir(), QStringLiteral("DELETE FROM DATEN WHERE Ident = '1'"));
    table_.CommitAndReload();
    EXPECT_EQ(table_.Field(QStringLiteral("Betrag")), QStringLiteral("1,00"));
    EXPECT_EQ(ReadStore(dir()).size(), 2u);
}

TEST_F(PaymentTableTest, ARefusedChangeStaysPending) {
    Open({NameIdent("Abel", "1")});
    table_.Edit();
    table_.SetField(QStringLiteral("Betrag"), QStringLiteral("5,00"));

    // Another program holds the file locked for writing.
    OtherProgram locker(StoreFilePath(dir()));
    locker.Exec(QStringLiteral("BEGIN EXCLUSIVE"));
    EXPECT_EQ(ErrorOf([&] { table_.CommitAndReload(); }),
              QStringLiteral("Die Tabelle %1 ist von einem anderen Programm gesperrt.")
                  .arg(StoreFilePath(dir())));
    EXPECT_EQ(table_.State(), RecordState::Editing);
    EXPECT_EQ(table_.Field(QStringLiteral("Betrag")), QStringLiteral("5,00"));
    EXPECT_THROW(table_.Next(), AppError);
    locker.Exec(QStringLiteral("COMMIT"));

    table_.CommitAndReload();
    EXPECT_EQ(table_.State(), RecordState::Browsing);
    EXPECT_EQ(ReadStore(dir())[0][PaymentField::Betrag], QStringLiteral("5,00"));
}

// What another program stored stays as it is in every field this program
// did not change: a blob, a number, a float.
TEST_F(PaymentTableTest, ASaveWritesOnlyTheFieldsThatChanged) {
    Open({NameIdent("Abel", "1")});
    ExecOnStore(dir(), QStringLiteral("UPDATE DATEN SET Zweck = X'00FF41', Konto = 12.5, "
                                      "Inhaber = 3.0e20"));
    // Each field exactly as the store holds it, type included.
    auto stored = [this] {
        return OtherProgram(StoreFilePath(dir()))
            .Rows(QStringLiteral(
                "SELECT typeof(Zweck) || quote(Zweck), typeof(Konto) || quote(Konto), "
                "typeof(Inhaber) || quote(Inhaber), Betrag FROM DATEN"))
            .at(0);
    };
    const QStringList before = stored();
    EXPECT_EQ(before[0], QStringLiteral("blobX'00FF41'"));
    table_.CommitAndReload();
    table_.Edit();
    table_.SetField(QStringLiteral("Betrag"), QStringLiteral("7,00"));
    table_.CommitAndReload();
    QStringList after = stored();
    EXPECT_EQ(after.takeLast(), QStringLiteral("7,00"));
    EXPECT_EQ(after, before.mid(0, 3));
}

// Rules of the table: one that silently ignores the update is a refusal
// (the record is not stored twice), one that raises says why in German.
TEST_F(PaymentTableTest, RulesOfTheTableRefuseAndTheChangeStaysPending) {
    const QString db = StoreFilePath(dir());
    struct Case {
        QString trigger;
        QString message;
    };
    const Case cases[] = {
        {QStringLiteral("SELECT RAISE(IGNORE)"),
         QStringLiteral("Die Tabelle %1 hat die Änderung abgelehnt.").arg(db)},
        {QStringLiteral("SELECT RAISE(ABORT, 'Betrag gesperrt')"),
         QStringLiteral("Die Tabelle %1 hat die Änderung abgelehnt (Regel der Tabelle: Betrag "
                        "gesperrt).")
             .arg(db)},
    };
    Open({NameIdent("Abel", "1")});
    for (const Case& c : cases) {
        ExecOnStore(dir(), QStringLiteral("DROP TRIGGER IF EXISTS regel"));
        ExecOnStore(dir(),
                    QStringLiteral("CREATE TRIGGER regel BEFORE UPDATE ON DATEN BEGIN %1; END")
                        .arg(c.trigger));
        table_.CommitAndReload();
        table_.Edit();
        table_.SetField(QStringLiteral("Betrag"), QStringLiteral("5,00"));
        EXPECT_EQ(ErrorOf([&] { table_.CommitAndReload(); }), c.message);
        EXPECT_EQ(table_.State(), RecordState::Editing);
        EXPECT_EQ(table_.Field(QStringLiteral("Betrag")), QStringLiteral("5,00"));
        EXPECT_EQ(ReadStore(dir()).size(), 1u);
        table_.Close();
        table_.Open(dir());
    }
}

TEST(StoreErrors, MessagesAreGermanByTheResultCode) {
    const QString path = QStringLiteral("/daten/DATEN.DB");
    EXPECT_EQ(StoreErrorMessage(13, QStringLiteral("database or disk is full"), path),
              QStringLiteral("Der Datenträger der Tabelle /daten/DATEN.DB ist voll."));
    EXPECT_EQ(
        StoreErrorMessage(5, QStringLiteral("database is locked"), path),
        QStringLiteral("Die Tabelle /daten/DATEN.DB ist von einem anderen Programm gesperrt."));
    EXPECT_EQ(StoreErrorMessage(1811, QStringLiteral("Betrag fehlt"), path),
              QStringLiteral("Die Tabelle /daten/DATEN.DB hat die Änderung abgelehnt (Regel der "
                             "Tabelle: Betrag fehlt)."));
}

// Column names are the same to SQLite in any case, so they are here too.
TEST_F(PaymentTableTest, ColumnNamesInAnotherCaseAreTheSameColumns) {
    {
        QDir().mkpath(dir());
        OtherProgram other(StoreFilePath(dir()));
        other.Exec(
            StoreSchemaSql().toLower().replace(QStringLiteral("daten"), QStringLiteral("DATEN")));
        other.Exec(QStringLiteral("INSERT INTO DATEN (emp_name, ident) VALUES ('Abel', '1')"));
    }
    table_.Open(dir());
    EXPECT_EQ(table_.Field(QStringLiteral("Emp_Name")), QStringLiteral("Abel"));
    table_.Edit();
    table_.SetField(QStringLiteral("Betrag"), QStringLiteral("1,00"));
    table_.CommitAndReload();
    EXPECT_EQ(ReadStore(dir())[0][PaymentField::Betrag], QStringLiteral("1,00"));
}

TEST_F(PaymentTableTest, ALockedFileCannotBeOpened) {
    WriteStore(dir(), {NameIdent("Abel", "1")});
    OtherProgram locker(StoreFilePath(dir()));
    locker.Exec(QStringLiteral("BEGIN EXCLUSIVE"));
    EXPECT_EQ(ErrorOf([&] { table_.Open(dir()); }),
              QStringLiteral("Die Tabelle %1 ist von einem anderen Programm gesperrt.")
                  .arg(StoreFilePath(dir())));
    EXPECT_FALSE(table_.IsOpen());
    locker.Exec(QStringLiteral("ROLLBACK"));
}

}  // namespace
