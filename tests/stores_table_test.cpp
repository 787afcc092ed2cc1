// The table on a PostgreSQL server behaves as the SQLite file does: orderings, searches,
// edits, saves, and a second workstation that sees the changes.

#include "StoresFixture.h"

namespace {

using namespace store_tests;

INSTANTIATE_TEST_SUITE_P(Stores, BothStores, ::testing::Values(Kind::File, Kind::Server),
                         [](const auto& info) {
                             return info.param == Kind::File ? "File" : "Server";
                         });

TEST_P(BothStores, EmptyTable) {
    Open({});
    EXPECT_EQ(table_.Field(QStringLiteral("Emp_Name")), QString());
    table_.First();
    EXPECT_TRUE(table_.AtEnd());
    // Edit on an empty table starts a new record; left untouched it vanishes.
    table_.Edit();
    EXPECT_EQ(table_.State(), RecordState::Inserting);
    table_.CommitAndReload();
    EXPECT_EQ(table_.RecordCount(), 0);
    EXPECT_TRUE(Stored().empty());
}

TEST_P(BothStores, OrderingsFollowGermanCollationAndStayWhereTheRecordIs) {
    Open({NameIdent("Zander", "10"), NameIdent("ähler", "9"), NameIdent("Abel", "10"),
          NameIdent("schulz", "2"), NameIdent("Straße", "100"), NameIdent("Ahrens", "9")});
    EXPECT_EQ(Idents(table_), QStringList({"2", "9", "9", "10", "10", "100"}));
    EXPECT_EQ(Names(table_),
              QStringList({"schulz", "ähler", "Ahrens", "Abel", "Zander", "Straße"}));
    EXPECT_EQ(table_.Field(QStringLiteral("Emp_Name")), QStringLiteral("schulz"));

    table_.Last();
    table_.SelectIndex(QStringLiteral("IName"));
    EXPECT_EQ(Names(table_),
              QStringList({"Abel", "ähler", "Ahrens", "schulz", "Straße", "Zander"}));
    EXPECT_EQ(table_.Field(QStringLiteral("Emp_Name")), QStringLiteral("Straße"));
    EXPECT_EQ(table_.Position(), 4);

    table_.SelectIndex(QStringLiteral("IIdent"));
    // Equal idents stay in the order they were stored.
    EXPECT_EQ(Names(table_),
              QStringList({"schulz", "ähler", "Ahrens", "Zander", "Abel", "Straße"}));
    EXPECT_EQ(ErrorOf([&] { table_.SelectIndex(QStringLiteral("IFoo")); }),
              QStringLiteral("Index 'IFoo' nicht gefunden"));
}

TEST_P(BothStores, FindKeyExactAndFindNearest) {
    Open({NameIdent("Zander", "10"), NameIdent("Müller", "010"), NameIdent("Abel", "7"),
          NameIdent("Mayer", "Eingabe")});
    table_.SelectIndex(QStringLiteral("IIdent"));
    table_.First();
    EXPECT_TRUE(table_.FindKeyExact(QStringLiteral("010")));
    EXPECT_EQ(table_.Field(QStringLiteral("Emp_Name")), QStringLiteral("Müller"));
    EXPECT_TRUE(table_.FindKeyExact(QStringLiteral("10")));
    EXPECT_EQ(table_.Field(QStringLiteral("Emp_Name")), QStringLiteral("Zander"));
    for (const char* absent : {"1", "0010", "7 ", "", "eingabe"}) {
        EXPECT_FALSE(table_.FindKeyExact(QString::fromUtf8(absent))) << absent;
        EXPECT_EQ(table_.Field(QStringLiteral("Emp_Name")), QStringLiteral("Zander"));
    }

    table_.SelectIndex(QStringLiteral("IName"));
    const std::pair<const char*, const char*> nearest[] = {
        {"m", "Mayer"}, {"MU", "Müller"}, {"mül", "Müller"},    {"", "Abel"},
        {"B", "Mayer"}, {"zz", "Zander"}, {"Eingabe", "Mayer"},
    };
    for (const auto& [text, name] : nearest) {
        table_.FindNearest(QString::fromUtf8(text));
        EXPECT_EQ(table_.Field(QStringLiteral("Emp_Name")), QString::fromUtf8(name)) << text;
    }
}

TEST_P(BothStores, WalkingSetsAtEndOnlyAfterTheLastRecord) {
    Open({NameIdent("A", "1"), NameIdent("B", "2")});
    table_.First();
    EXPECT_FALSE(table_.AtEnd());
    table_.Next();
    EXPECT_FALSE(table_.AtEnd());
    EXPECT_EQ(table_.Field(QStringLiteral("Ident")), QStringLiteral("2"));
    table_.Next();
    EXPECT_TRUE(table_.AtEnd());
    EXPECT_EQ(table_.Field(QStringLiteral("Ident")), QStringLiteral("2"));
    table_.Prior();
    EXPECT_EQ(table_.Field(QStringLiteral("Ident")), QStringLiteral("1"));
    table_.Prior();
    EXPECT_EQ(table_.Field(QStringLiteral("Ident")), QStringLiteral("1"));
}

TEST_P(BothStores, EditsAreSavedByMovingOrCommittingAndDroppedWhenUnchanged) {
    Open({NameIdent("Abel", "1"), NameIdent("Berg", "2"), NameIdent("Claus", "3")});
    EXPECT_EQ(ErrorOf([&] { table_.SetField(QStringLiteral("Betrag"), QStringLiteral("1")); }),
              QStringLiteral("Datenmenge nicht im Bearbeitungs- oder Einfügemodus"));

    // Moving saves, and the saved record is sorted to its new place, from
    // where the move goes on: here it is the last record now.
    table_.Edit();
    table_.SetField(QStringLiteral("Betrag"), QStringLiteral("12,50"));
    table_.SetField(QStringLiteral("Ident"), QStringLiteral("9"));
    table_.Next();
    EXPECT_EQ(table_.State(), RecordState::Browsing);
    EXPECT_EQ(Idents(table_), QStringList({"2", "3", "9"}));
    EXPECT_EQ(Stored()[0][PaymentField::Betrag], QStringLiteral("12,50"));
    EXPECT_EQ(table_.Field(QStringLiteral("Ident")), QStringLiteral("9"));
    EXPECT_TRUE(table_.AtEnd());
    table_.Prior();
    EXPECT_EQ(table_.Field(QStringLiteral("Ident")), QStringLiteral("3"));

    // CommitAndReload saves and keeps the record current.
    table_.Edit();
    table_.SetField(QStringLiteral("Ident"), QStringLiteral("0"));
    table_.CommitAndReload();
    EXPECT_EQ(table_.Field(QStringLiteral("Ident")), QStringLiteral("0"));
    EXPECT_EQ(table_.Position(), 0);
}

TEST_P(BothStores, InsertAndDelete) {
    Open({NameIdent("Abel", "1"), NameIdent("Claus", "3")});
    table_.Insert();
    table_.CommitAndReload();  // untouched: vanishes
    EXPECT_EQ(table_.RecordCount(), 2);
    EXPECT_EQ(table_.Field(QStringLiteral("Emp_Name")), QStringLiteral("Abel"));

    table_.Insert();
    table_.SetField(QStringLiteral("Emp_Name"), QStringLiteral("Berg"));
    table_.SetField(QStringLiteral("Ident"), QStringLiteral("2"));
    table_.Last();  // saves before moving
    EXPECT_EQ(Names(table_), QStringList({"Abel", "Berg", "Claus"}));
    EXPECT_EQ(Stored().size(), 3u);

    table_.MoveTo(1);
    table_.Delete();
    EXPECT_EQ(Names(table_), QStringList({"Abel", "Claus"}));
    EXPECT_EQ(table_.Field(QStringLiteral("Emp_Name")), QStringLiteral("Claus"));
    table_.Delete();
    table_.Delete();
    EXPECT_EQ(table_.RecordCount(), 0);
    EXPECT_TRUE(Stored().empty());
}

TEST_P(BothStores, IndexesKnowTheChangesMadeBeforeTheyAreSelected) {
    // Opening sorts the indexes: saves, inserts and deletes made before one
    // is selected must be in it.
    Open({NameIdent("Zander", "1"), NameIdent("Abel", "2"), NameIdent("Meier", "3")});
    table_.Edit();
    table_.SetField(QStringLiteral("Emp_Name"), QStringLiteral("Ohm"));  // was Zander
    table_.Insert();
    table_.SetField(QStringLiteral("Emp_Name"), QStringLiteral("Berg"));
    table_.SetField(QStringLiteral("Ident"), QStringLiteral("0"));
    table_.CommitAndReload();
    ASSERT_TRUE(table_.FindKeyExact(QStringLiteral("2")));
    table_.Delete();  // Abel

    table_.SelectIndex(QStringLiteral("IName"));
    EXPECT_EQ(Names(table_), QStringList({"Berg", "Meier", "Ohm"}));
    table_.SelectIndex(QStringLiteral("IIdent"));
    EXPECT_EQ(Idents(table_), QStringList({"0", "1", "3"}));
    // Changes after the sorting keep every ordering in step.
    table_.First();
    table_.Edit();
    table_.SetField(QStringLiteral("Emp_Name"), QStringLiteral("Zorn"));
    table_.SetField(QStringLiteral("Ident"), QStringLiteral("9"));
    table_.CommitAndReload();
    EXPECT_EQ(Idents(table_), QStringList({"1", "3", "9"}));
    table_.SelectIndex(QStringLiteral("IName"));
    EXPECT_EQ(Names(table_), QStringList({"Meier", "Ohm", "Zorn"}));

    // Read again after another workstation wrote, an index not in use is
    // sorted when next selected, with what was saved here meanwhile.
    PaymentTable there;
    there.Open(location_);
    there.Insert();
    there.SetField(QStringLiteral("Emp_Name"), QStringLiteral("Adam"));
    there.SetField(QStringLiteral("Ident"), QStringLiteral("5"));
    there.CommitAndReload();
    // A server's notice of the write reaches this connection a moment later.
    const QDeadlineTimer deadline(10000);
    do {
        table_.CommitAndReload();
    } while (table_.RecordCount() < 4 && !deadline.hasExpired());
    EXPECT_EQ(Names(table_), QStringList({"Adam", "Meier", "Ohm", "Zorn"}));
    table_.First();
    table_.Edit();
    table_.SetField(QStringLiteral("Ident"), QStringLiteral("2"));  // was 5
    table_.CommitAndReload();
    table_.SelectIndex(QStringLiteral("IIdent"));
    EXPECT_EQ(Idents(table_), QStringList({"1", "2", "3", "9"}));
}

// A save goes through only while the stored row still holds what the edit
// started from: a value saved elsewhere meanwhile is never overwritten
// unseen. The typing stays pending until the user keeps it or drops it; a
// field changed elsewhere that was not typed here stays as saved there.
TEST_P(BothStores, ASaveNeverOverwritesAChangeSavedElsewhereMeanwhile) {
    PaymentRecord order = NameIdent("Abel", "1");
    order[PaymentField::Betrag] = QStringLiteral("5,00");
    Open({order});
    // Another workstation (on the server, after this one's session was
    // dropped) or another program saves value into field.
    auto saved_elsewhere = [this](PaymentField field, const QString& value) {
        if (GetParam() == Kind::File) {
            ExecOnStore(location_, QStringLiteral("UPDATE DATEN SET \"%1\" = '%2'")
                                       .arg(FieldNames()[static_cast<int>(field)], value));
            return;
        }
        DropSessionsHoldingLocks(location_);
        PaymentTable other;
        other.Open(location_);
        EditWhenFree(other);
        other.SetField(field, value);
        other.CommitAndReload();
    };

    table_.Edit();
    table_.SetField(PaymentField::Betrag, QStringLiteral("12,50"));
    saved_elsewhere(PaymentField::Betrag, QStringLiteral("999,99"));
    try {
        CommitAfterADrop(table_);
        ADD_FAILURE() << "saved over the other value";
    } catch (const SaveConflict& conflict) {
        EXPECT_EQ(conflict.Stored()[PaymentField::Betrag], QStringLiteral("999,99"));
        EXPECT_EQ(conflict.Typed()[PaymentField::Betrag], QStringLiteral("12,50"));
        EXPECT_EQ(conflict.Fields(), std::vector<int>{static_cast<int>(PaymentField::Betrag)});
    }
    EXPECT_EQ(table_.State(), RecordState::Editing);
    EXPECT_EQ(table_.Field(PaymentField::Betrag), QStringLiteral("12,50"));
    EXPECT_EQ(Stored()[0][PaymentField::Betrag], QStringLiteral("999,99"));
    table_.DiscardEdit();
    EXPECT_EQ(table_.State(), RecordState::Browsing);
    EXPECT_EQ(table_.Field(PaymentField::Betrag), QStringLiteral("999,99"));

    // Kept: what was typed here is saved over it.
    table_.Edit();
    table_.SetField(PaymentField::Betrag, QStringLiteral("13,00"));
    saved_elsewhere(PaymentField::Betrag, QStringLiteral("1,00"));
    try {
        CommitAfterADrop(table_);
        ADD_FAILURE() << "saved over the other value";
    } catch (const SaveConflict& conflict) {
        table_.KeepMine(conflict);
    }
    EXPECT_EQ(table_.State(), RecordState::Browsing);
    EXPECT_EQ(Stored()[0][PaymentField::Betrag], QStringLiteral("13,00"));

    // Different fields: both saves stand, and nobody is asked.
    table_.Edit();
    table_.SetField(PaymentField::Zweck, QStringLiteral("Miete"));
    saved_elsewhere(PaymentField::Konto, QStringLiteral("777"));
    CommitAfterADrop(table_);
    EXPECT_EQ(Stored()[0][PaymentField::Zweck], QStringLiteral("Miete"));
    EXPECT_EQ(Stored()[0][PaymentField::Konto], QStringLiteral("777"));
}

TEST_P(BothStores, ChangesAreStoredAndASecondWorkstationSeesThem) {
    const QString location = TableWith({NameIdent("Abel", "1"), NameIdent("Berg", "2")});
    PaymentTable here;
    PaymentTable there;
    here.Open(location);
    there.Open(location);

    here.Edit();
    here.SetField(PaymentField::Betrag, QStringLiteral("12,50"));
    here.Insert();
    here.SetField(PaymentField::Emp_Name, QStringLiteral("Claus"));
    here.SetField(PaymentField::Ident, QStringLiteral("3"));
    here.CommitAndReload();
    ASSERT_TRUE(here.FindKeyExact(QStringLiteral("2")));
    here.Delete();

    // A server hands a listening session the notices of other sessions'
    // writes at the end of its own statements: after one round trip from
    // "there", every notice of the writes above has arrived, however slow the
    // machine. (The file has no notices; the round trip does no harm there.)
    there.Prints(/*of_current_record_only=*/false);
    int resets = 0;
    QObject::connect(&there, &PaymentTable::RowsReset, [&] { ++resets; });
    there.CommitAndReload();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(Names(there), QStringList({"Abel", "Claus"}));
    EXPECT_EQ(there.RecordAt(0)[PaymentField::Betrag], QStringLiteral("12,50"));
    // Nothing changed since: nothing is read again.
    there.CommitAndReload();
    here.CommitAndReload();
    EXPECT_EQ(resets, 1);

    // A record deleted elsewhere while edited here is saved as a new one.
    there.First();
    there.Edit();
    there.SetField(PaymentField::Zweck, QStringLiteral("Miete"));
    here.First();
    here.Delete();
    there.CommitAndReload();
    EXPECT_EQ(there.RecordCount(), 2);
    ASSERT_TRUE(there.FindKeyExact(QStringLiteral("1")));
    EXPECT_EQ(there.Field(PaymentField::Zweck), QStringLiteral("Miete"));
}

}  // namespace
