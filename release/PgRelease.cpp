/*
 * Has the PostgreSQL server itself enforce that a second person releases a payment order before it
 * goes out. SwitchServerRelease checks table and login, then in one transaction either installs
 * columns, functions, triggers and privileges and notes the switch, or notes it and drops two
 * triggers. On the server an order goes from entry to ueberweis_freigeben, which stamps it with a
 * fingerprint, and on to the journal's insert trigger, which checks the stamp and marks it used.
 * GrantServerRole gives a login one of the three roles these steps ask for.
 */
#include "PgRelease.h"

#include <QHash>

#include "BankNoteTable.h"
#include "JournalTable.h"
#include "PgConnection.h"
#include "PgSchema.h"
#include "PgStore.h"
#include "QuotedText.h"
#include "ReleasedFields.h"

namespace {

// Names the table's SQL uses; the functions run with a fixed search path
// and name every table with its schema.
QString FieldList(const QString& row) {
    // These are the arguments for ueberweis_pruefsumme, so their number and order must be those of
    // its parameters, which come from the same ReleasedFields(). NULL is turned into the empty
    // text, so both give the same fingerprint.
    QStringList fields;
    for (const PaymentField field : ReleasedFields()) {
        fields << QStringLiteral("coalesce(%1.%2, '')")
                      .arg(row, Quoted(FieldNames()[static_cast<size_t>(field)]));
    }
    return fields.join(QStringLiteral(", "));
}

// A row value for comparing NEW with OLD over all fields of a record; it decides whether
// Erfasst_Von passes to the current login.
QString AllFields(const QString& row) {
    QStringList fields;
    for (const QString& name : FieldNames()) {
        fields << row + u'.' + Quoted(name);
    }
    return u'(' + fields.join(QStringLiteral(", ")) + u')';
}

// Like AllFields, but over the fields a release vouches for. There is no coalesce here, so a
// change from NULL to the empty text counts as a change and takes the release back, although the
// fingerprint would stay the same.
QString ReleasedTuple(const QString& row) {
    QStringList fields;
    for (const PaymentField field : ReleasedFields()) {
        fields << row + u'.' + Quoted(FieldNames()[static_cast<size_t>(field)]);
    }
    return u'(' + fields.join(QStringLiteral(", ")) + u')';
}

// The statements run in list order: the roles come before the grants that name them, and each
// function before its trigger. They are written to be repeatable (IF NOT EXISTS, OR REPLACE, DROP
// before CREATE), so switching on again brings a server up to date. In the texts a % with a number
// belongs to QString::arg, while a bare % is a placeholder of RAISE and needs its argument after
// the message; never let a digit follow a bare one.
QStringList SwitchOnSql(const QString& schema) {
    // For use as an identifier. The unquoted schema is needed once as well, where the journal's
    // trigger compares it with pg_tables.schemaname.
    const QString s = Quoted(schema);
    QStringList sql;
    // Roles belong to the whole server, not to one database, so they may exist already. Catching
    // duplicate_object inside the DO block keeps that error from aborting the transaction around
    // it. NOLOGIN makes them pure groups, which logins join through GrantServerRole.
    for (const QString& role : {kEnterRole, kReleaseRole, kOutputRole}) {
        sql << QStringLiteral(
                   "DO $$ BEGIN CREATE ROLE %1 NOLOGIN; EXCEPTION WHEN duplicate_object THEN "
                   "NULL; END $$")
                   .arg(role);
    }
    // The columns have no default, so orders already in the table get NULL in them and count as
    // not released.
    sql << QStringLiteral(
               "ALTER TABLE %1.\"DATEN\" ADD COLUMN IF NOT EXISTS \"Erfasst_Von\" TEXT, ADD COLUMN "
               "IF NOT EXISTS \"Freigabe_Von\" TEXT, ADD COLUMN IF NOT EXISTS \"Freigabe_Zeit\" "
               "TIMESTAMPTZ, ADD COLUMN IF NOT EXISTS \"Freigabe_Pruefsumme\" TEXT, ADD COLUMN IF "
               "NOT EXISTS \"Freigabe_Genutzt\" BIGINT, ADD COLUMN IF NOT EXISTS "
               "\"Freigabe_Kontobestaetigung\" TEXT")
               .arg(s)
        << JournalSql(QStringLiteral(
                          "ALTER TABLE %1.{Protokoll} ADD COLUMN IF NOT EXISTS \"Freigegeben_Von\" "
                          "TEXT"))
               .arg(s);
    // The fingerprint, the same as ReleaseFingerprint computes.
    QStringList params;
    // concat_ws leaves NULL arguments out together with their separator. Without the coalesce, the
    // fields A, NULL, B would join like A, B; with it the empty place stays visible as two
    // separators in a row.
    QStringList args;
    for (int i = 1; i <= static_cast<int>(ReleasedFields().size()); ++i) {
        params << QStringLiteral("text");
        args << QStringLiteral("coalesce($%1, '')").arg(i);
    }
    // The separator chr(31) keeps field borders in the hash: "12" and "3" do not join to the same
    // text as "1" and "23". A change to ReleasedFields() changes what is hashed, so releases
    // granted before can stop matching and have to be given again. The server learns of such a
    // change when the release is switched on again.
    sql << QStringLiteral(
               "CREATE OR REPLACE FUNCTION %1.ueberweis_pruefsumme(%2) RETURNS text LANGUAGE sql "
               "IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$ SELECT "
               "encode(sha256(convert_to(concat_ws(chr(31), %3), 'UTF8')), 'hex') $$")
               .arg(s, params.join(u','), args.join(QStringLiteral(", ")));
    // Who changed an order last, kept by the server; a change of what a
    // release vouches for takes the release back; a released order or one
    // that went out is deleted only by a releaser.
    sql << JournalSql(
               QStringLiteral(
                   "CREATE OR REPLACE FUNCTION %1.ueberweis_daten_freigabe() RETURNS trigger "
                   "LANGUAGE "
                   "plpgsql SET search_path = pg_catalog, pg_temp AS $$ BEGIN "
                   "IF TG_OP = 'DELETE' THEN "
                   "  IF (OLD.\"Freigabe_Von\" IS NOT NULL OR EXISTS (SELECT 1 FROM "
                   "%1.{Protokoll} p WHERE p.\"DatenRowId\" = OLD.\"RowId\")) AND NOT "
                   "pg_has_role(session_user, '%2', 'MEMBER') THEN "
                   "    RAISE EXCEPTION 'Eine freigegebene oder schon ausgegebene Anordnung (Ident "
                   "%) "
                   "löscht nur, wer freigeben darf (Rolle %2).', OLD.\"Ident\" USING ERRCODE = "
                   "'UE001'; "
                   "  END IF; RETURN OLD; "
                   "END IF; "
                   "IF TG_OP = 'INSERT' THEN "
                   "  NEW.\"Erfasst_Von\" := session_user; NEW.\"Freigabe_Von\" := NULL; "
                   "  NEW.\"Freigabe_Zeit\" := NULL; NEW.\"Freigabe_Pruefsumme\" := NULL; "
                   "  NEW.\"Freigabe_Genutzt\" := NULL; RETURN NEW; "
                   "END IF; "
                   "IF %3 IS DISTINCT FROM %4 THEN NEW.\"Erfasst_Von\" := session_user; "
                   "ELSE NEW.\"Erfasst_Von\" := OLD.\"Erfasst_Von\"; END IF; "
                   "IF %5 IS DISTINCT FROM %6 THEN NEW.\"Freigabe_Von\" := NULL; "
                   "  NEW.\"Freigabe_Zeit\" := NULL; NEW.\"Freigabe_Pruefsumme\" := NULL; "
                   "  NEW.\"Freigabe_Genutzt\" := NULL; NEW.\"Freigabe_Kontobestaetigung\" := "
                   "NULL; "
                   "END IF; "
                   "RETURN NEW; END $$"))
               .arg(s, kReleaseRole, AllFields(QStringLiteral("NEW")),
                    AllFields(QStringLiteral("OLD")), ReleasedTuple(QStringLiteral("NEW")),
                    ReleasedTuple(QStringLiteral("OLD")));
    // BEFORE, because the function changes NEW on its way into the table, and a DELETE goes ahead
    // only when OLD is returned. The updates made by ueberweis_freigeben and by the journal's
    // triggers pass through here too: they touch no record field, so both comparisons find NEW and
    // OLD equal, and Erfasst_Von and the release stay. An edit to a field outside ReleasedFields()
    // changes Erfasst_Von but keeps the release.
    sql << QStringLiteral("DROP TRIGGER IF EXISTS ueberweis_daten_freigabe ON %1.\"DATEN\"").arg(s)
        << QStringLiteral(
               "CREATE TRIGGER ueberweis_daten_freigabe BEFORE INSERT OR UPDATE OR DELETE ON "
               "%1.\"DATEN\" FOR EACH ROW EXECUTE FUNCTION %1.ueberweis_daten_freigabe()")
               .arg(s);
    // The release itself: only a releaser, never of an order it changed
    // last itself, only of what it saw (the fingerprint it was shown).
    // (The form of older versions, without the account's confirmation, goes.)
    sql << QStringLiteral("DROP FUNCTION IF EXISTS %1.ueberweis_freigeben(bigint, text)").arg(s);
    // SECURITY DEFINER lets the function write the release columns, for which the calling roles
    // have no privilege. The checks therefore ask for session_user, which is still the login;
    // current_user would be the function's owner. FOR UPDATE holds the row from the first check to
    // the UPDATE, so the fingerprint compared is that of the order released. Clearing
    // Freigabe_Genutzt makes an order that went out before available for one more output.
    sql << QStringLiteral(
               "CREATE OR REPLACE FUNCTION %1.ueberweis_freigeben(zeile bigint, gesehen text, "
               "bestaetigung text DEFAULT NULL) "
               "RETURNS text LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, "
               "pg_temp AS $$ DECLARE d record; summe text; konto text; BEGIN "
               "IF NOT pg_has_role(session_user, '%2', 'MEMBER') THEN "
               "  RAISE EXCEPTION 'Freigeben darf nur, wer die Rolle %2 hat; % hat sie nicht.', "
               "session_user USING ERRCODE = 'UE002'; END IF; "
               "SELECT * INTO d FROM %1.\"DATEN\" WHERE \"RowId\" = zeile FOR UPDATE; "
               "IF NOT FOUND THEN RAISE EXCEPTION 'Die Anordnung gibt es nicht mehr.' USING "
               "ERRCODE = 'UE003'; END IF; "
               "IF d.\"Erfasst_Von\" = session_user THEN "
               "  RAISE EXCEPTION 'Die Anordnung (Ident %) hat % zuletzt selbst geändert; "
               "freigeben muss sie eine zweite Person.', d.\"Ident\", session_user USING ERRCODE "
               "= 'UE004'; END IF; "
               "summe := %1.ueberweis_pruefsumme(%3); "
               "IF summe IS DISTINCT FROM gesehen THEN "
               "  RAISE EXCEPTION 'Die Anordnung (Ident %) wurde inzwischen geändert; bitte neu "
               "ansehen und dann freigeben.', d.\"Ident\" USING ERRCODE = 'UE005'; END IF; "
               // A new account of a payee paid before is confirmed by the
               // releasing person, with the release.
               "IF %4 THEN "
               "  IF coalesce(btrim(bestaetigung), '') = '' THEN RAISE EXCEPTION 'Die Anordnung "
               "(Ident %) geht an eine neue Bankverbindung eines schon bezahlten Empfängers; "
               "freigeben lässt sie sich nur mit der Angabe, wie die neue Bankverbindung "
               "bestätigt wurde.', d.\"Ident\" USING ERRCODE = 'UE013'; END IF; "
               "  konto := 'bestätigt von ' || session_user || ' am ' || to_char(now(), "
               "'DD.MM.YYYY HH24:MI') || ': ' || btrim(bestaetigung); END IF; "
               "UPDATE %1.\"DATEN\" SET \"Freigabe_Von\" = session_user, \"Freigabe_Zeit\" = "
               "now(), \"Freigabe_Pruefsumme\" = summe, \"Freigabe_Genutzt\" = NULL, "
               "\"Freigabe_Kontobestaetigung\" = konto WHERE \"RowId\" = zeile; "
               "RETURN session_user; END $$")
               .arg(s, kReleaseRole, FieldList(QStringLiteral("d")),
                    NewAccountOfKnownPayeeSql(s, QStringLiteral("d.\"Emp_Name\""),
                                              QStringLiteral("d.\"Emp_Konto\"")));
    // PostgreSQL lets PUBLIC execute a new function by default, so that is taken back before the
    // three roles get the right. Both statements name the argument types, which must follow when
    // the function's parameters change.
    sql << QStringLiteral(
               "REVOKE ALL ON FUNCTION %1.ueberweis_freigeben(bigint, text, text) FROM "
               "PUBLIC")
               .arg(s)
        // The other roles may call it too, to hear from it in German that
        // they may not.
        << QStringLiteral(
               "GRANT EXECUTE ON FUNCTION %1.ueberweis_freigeben(bigint, text, text) TO "
               "%2")
               .arg(s, QStringList{kEnterRole, kReleaseRole, kOutputRole}.join(u','));
    // Nothing goes out unreleased or changed since, and only by an output
    // login; the entry names the releaser. The owner notes the switch.
    sql << QStringLiteral(
               "CREATE OR REPLACE FUNCTION %1.ueberweis_protokoll_freigabe() RETURNS trigger "
               "LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$ "
               "DECLARE d record; BEGIN "
               "IF NEW.\"Art\" = '%5' THEN "
               "  IF pg_has_role(session_user, (SELECT tableowner FROM pg_tables WHERE schemaname "
               "= '%4' AND tablename = 'DATEN'), 'MEMBER') THEN RETURN NEW; END IF; "
               "  RAISE EXCEPTION 'Die Freigabe schaltet nur der Eigentümer der Tabelle.' USING "
               "ERRCODE = 'UE006'; END IF; "
               "IF NOT pg_has_role(session_user, '%2', 'MEMBER') THEN "
               "  RAISE EXCEPTION 'Ausgeben (drucken, SEPA-Datei, GiroCode) darf nur, wer die "
               "Rolle %2 hat; % hat sie nicht.', session_user USING ERRCODE = 'UE007'; END IF; "
               "SELECT * INTO d FROM %1.\"DATEN\" WHERE \"RowId\" = NEW.\"DatenRowId\" FOR UPDATE; "
               "IF NOT FOUND OR d.\"Freigabe_Von\" IS NULL THEN "
               "  RAISE EXCEPTION '%6', "
               "coalesce(d.\"Ident\", NEW.\"Ident\"), coalesce(d.\"Erfasst_Von\", 'unbekannt') "
               "USING ERRCODE = 'UE008'; END IF; "
               "IF d.\"Freigabe_Pruefsumme\" IS DISTINCT FROM %1.ueberweis_pruefsumme(%3) OR "
               "(NEW.\"Ident\", NEW.\"Betrag\", NEW.\"Leer\") IS DISTINCT FROM (d.\"Ident\", "
               "d.\"Betrag\", d.\"Leer\") THEN "
               "  RAISE EXCEPTION '%7', d.\"Ident\" USING ERRCODE = 'UE009'; END IF; "
               // One release, one output: the next needs a new release.
               "IF d.\"Freigabe_Genutzt\" IS NOT NULL THEN "
               "  RAISE EXCEPTION '%8', d.\"Ident\" USING ERRCODE = 'UE010'; END IF; "
               // The payee's key as the server spells it; a new account of a
               // payee paid before goes out only confirmed with the release.
               "NEW.\"%9\" := %1.ueberweis_namensschluessel(NEW.\"Emp_Name\"); "
               "IF %10 THEN "
               "  IF d.\"Freigabe_Kontobestaetigung\" IS NULL THEN RAISE EXCEPTION 'Die "
               "Anordnung (Ident %) geht an eine neue Bankverbindung eines schon bezahlten "
               "Empfängers, die mit der Freigabe nicht bestätigt wurde; sie muss neu "
               "freigegeben werden.', d.\"Ident\" USING ERRCODE = 'UE014'; END IF; "
               "  NEW.\"Kontobestaetigung\" := d.\"Freigabe_Kontobestaetigung\"; END IF; "
               "UPDATE %1.\"DATEN\" SET \"Freigabe_Genutzt\" = NEW.\"Nr\" WHERE \"RowId\" = "
               "d.\"RowId\"; "
               "NEW.\"Freigegeben_Von\" := d.\"Freigabe_Von\"; RETURN NEW; END $$")
               .arg(s, kOutputRole, FieldList(QStringLiteral("d")), schema,
                    KindText(OutputKind::ReleaseSwitch),
                    // The program's own wordings, with the server's placeholders.
                    ReleaseRefusalPattern(ReleaseRefusalKind::NotReleased)
                        .arg(QStringLiteral("%"), QStringLiteral(" (zuletzt geändert von %)")),
                    ReleaseRefusalPattern(ReleaseRefusalKind::ChangedSince)
                        .arg(QStringLiteral("%"), QString()),
                    ReleaseRefusalPattern(ReleaseRefusalKind::UsedUp).arg(QStringLiteral("%")))
               .arg(kPayeeKeyColumn,
                    NewAccountOfKnownPayeeSql(s, QStringLiteral("NEW.\"Emp_Name\""),
                                              QStringLiteral("NEW.\"Emp_Konto\"")));
    // BEFORE INSERT, so a refusal stops the entry itself and the function can fill in the releaser
    // and the confirmation. The row lock it takes settles two outputs at once: if entry 41 marks
    // the release with its Nr, a second one waits for that transaction, then finds
    // Freigabe_Genutzt set and is refused with UE010. The function runs with its owner's rights,
    // because the output role may not update DATEN.
    sql << JournalSql(QStringLiteral(
                          "DROP TRIGGER IF EXISTS ueberweis_protokoll_freigabe ON %1.{Protokoll}"))
               .arg(s)
        << JournalSql(QStringLiteral("CREATE TRIGGER ueberweis_protokoll_freigabe BEFORE INSERT ON "
                                     "%1.{Protokoll} FOR EACH ROW EXECUTE FUNCTION "
                                     "%1.ueberweis_protokoll_freigabe()"))
               .arg(s);
    // An entry removed because nothing went out gives its release back.
    sql << QStringLiteral(
               "CREATE OR REPLACE FUNCTION %1.ueberweis_protokoll_verworfen() RETURNS trigger "
               "LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$ "
               "BEGIN IF OLD.\"Stand\" = '%2' THEN UPDATE %1.\"DATEN\" SET "
               "\"Freigabe_Genutzt\" = NULL WHERE \"RowId\" = OLD.\"DatenRowId\" AND "
               "\"Freigabe_Genutzt\" = OLD.\"Nr\"; END IF; RETURN OLD; END $$")
               .arg(s, kJournalBegun)
        << JournalSql(QStringLiteral(
                          "DROP TRIGGER IF EXISTS ueberweis_protokoll_verworfen ON %1.{Protokoll}"))
               .arg(s)
        << JournalSql(
               QStringLiteral(
                   "CREATE TRIGGER ueberweis_protokoll_verworfen AFTER DELETE ON %1.{Protokoll} "
                   "FOR EACH ROW EXECUTE FUNCTION %1.ueberweis_protokoll_verworfen()"))
               .arg(s);
    // Privileges: the release columns and who changed last are the
    // server's to write; a journal entry only changes its state (the
    // journal's own trigger lets an output role finish or remove only an
    // entry still "begonnen").
    QStringList fields;
    // The column list for the grants on DATEN. It holds the record's own fields, so RowId,
    // Erfasst_Von and the release columns stay out of the enter role's reach; the trigger can
    // still set them, since assigning to NEW needs no column privilege.
    for (const QString& name : FieldNames()) {
        fields << Quoted(name);
    }
    const QString tables = JournalSql(QStringLiteral("%1.\"DATEN\", %1.{Protokoll}, %1.\"%2\""))
                               .arg(s, kBankNoteTable);
    const QString all_roles = QStringList{kEnterRole, kReleaseRole, kOutputRole}.join(u',');
    // These statements add rights for the three roles and take rights from PUBLIC alone. A right
    // dropped from this list therefore stays on servers where it was granted earlier, unless a
    // REVOKE for the role is added. The grant on sequences covers those that exist when it runs;
    // one created later needs another run. DELETE on DATEN goes to the enter role too, but the
    // table's trigger still refuses it for released orders and those in the journal.
    sql << QStringLiteral("REVOKE ALL ON %1 FROM PUBLIC").arg(tables)
        << QStringLiteral("GRANT SELECT ON %1 TO %2").arg(tables, all_roles)
        << QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(s, all_roles)
        << QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(s, all_roles)
        << QStringLiteral("GRANT INSERT (%1), UPDATE (%1), DELETE ON %2.\"DATEN\" TO %3")
               .arg(fields.join(QStringLiteral(", ")), s, kEnterRole)
        << QStringLiteral("GRANT DELETE ON %1.\"DATEN\" TO %2").arg(s, kReleaseRole)
        << JournalSql(
               QStringLiteral("GRANT INSERT, DELETE, UPDATE (\"Stand\") ON %1.{Protokoll} TO %2"))
               .arg(s, kOutputRole)
        << QStringLiteral("GRANT INSERT ON %1.\"%2\" TO %3, %4")
               .arg(s, kBankNoteTable, kOutputRole, kReleaseRole);
    return sql;
}

// The switch as the journal notes it: who and when, as an entry of its own.
QString NoteSwitchSql(const QString& schema, bool on) {
    // Every column of the journal, each with the server's own value where it
    // has one (its clock, the login, the client's address), else the
    // note's; the kind tells it from an output.
    JournalEntry note;
    note.destination = on ? QStringLiteral("Freigabe durch eine zweite Person eingeschaltet")
                          : QStringLiteral("Freigabe durch eine zweite Person ausgeschaltet");
    // The journal's trigger recognises the note by this kind and asks for the table's owner. With
    // another kind it would be treated as an output and need the output role and a released order.
    note.kind = OutputKind::ReleaseSwitch;
    // The keys must be spelled as in kJournalColumns: a key that matches no column is passed over
    // silently, and the note's own value goes in.
    const QHash<QString, QString> by_server = {
        {QStringLiteral("Zeit_UTC"),
         QStringLiteral("to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')")},
        {QStringLiteral("Zeit_Lokal"), QStringLiteral("to_char(now(), 'DD.MM.YYYY HH24:MI:SS')")},
        {QStringLiteral("Benutzer"), QStringLiteral("session_user")},
        {QStringLiteral("Rechner"), QStringLiteral("coalesce(inet_client_addr()::text, 'lokal')")},
    };
    // values[i] belongs to kJournalColumns[i], so the two lists must keep the same order and
    // length.
    const QStringList values = JournalValues(note);
    QStringList sql_values;
    for (qsizetype i = 0; i < kJournalColumns.size(); ++i) {
        // Server expressions go in bare, to be evaluated there; the note's values go in as quoted
        // literals.
        sql_values << by_server.value(kJournalColumns[i], u'\'' + values[i] + u'\'');
    }
    // One arg call fills all four markers, so a % inside a value is not read as a marker.
    return QStringLiteral("INSERT INTO %1.%2 (%3) VALUES (%4)")
        .arg(Quoted(schema), Quoted(kJournalTable), JournalColumnList(),
             sql_values.join(QStringLiteral(", ")));
}

}  // namespace

namespace {

// Says in German what the login lacks to switch the release, before the
// server would refuse with a bare SQLSTATE.
void CheckSwitchRights(PgConnection& connection, bool on) {
    // One row with five columns: login, owner of DATEN, whether the login is or belongs to that
    // owner, whether it may create roles, and how many of the three roles exist. The role names
    // are written out here and must stay equal to the constants used in SwitchOnSql. The cast to
    // regclass fails when there is no DATEN, so TableExists has to come first.
    Result rights = connection.Exec(QStringLiteral(
        "SELECT session_user, pg_get_userbyid(c.relowner), pg_has_role(session_user, c.relowner, "
        "'MEMBER'), r.rolsuper OR r.rolcreaterole, (SELECT count(*) FROM pg_roles WHERE rolname "
        "IN ('ueberweis_erfassen', 'ueberweis_freigeben', 'ueberweis_ausgeben')) FROM pg_class c, "
        "pg_roles r WHERE c.oid = '\"DATEN\"'::regclass AND r.rolname = session_user"));
    const QString login = Text(rights.get(), 0, 0);
    const QString owner = Text(rights.get(), 0, 1);
    // The server sends a boolean as text, "t" for true. Membership in the owning role is enough;
    // the login need not be the owner itself.
    if (Text(rights.get(), 0, 2) != QStringLiteral("t")) {
        throw AppError(QStringLiteral("Die Freigabe schaltet nur der Eigentümer der Tabelle DATEN "
                                      "auf dem Datenbankserver %1, also „%2“; „%3“ ist es nicht. "
                                      "Bitte als „%2“ anmelden und „ueberweis-db einrichten "
                                      "ADRESSE --freigabe %4“ erneut aufrufen.")
                           .arg(connection.Shown(), QuotedText(owner), QuotedText(login),
                                on ? QStringLiteral("an") : QStringLiteral("aus")));
    }
    // Asked only for switching on, as switching off creates no roles. With two of the three roles
    // present and no right to create the third, the user is told here, before anything is changed.
    if (on && Text(rights.get(), 0, 4).toInt() < 3 && Text(rights.get(), 0, 3) != u"t") {
        throw AppError(QStringLiteral("Zum Einschalten der Freigabe legt einrichten die Rollen "
                                      "%1, %2 und %3 an; dazu braucht „%4“ das Recht "
                                      "CREATEROLE. Der Verwalter des Servers gibt es mit „ALTER "
                                      "ROLE %4 CREATEROLE;“ (oder legt die drei Rollen selbst "
                                      "an).")
                           .arg(kEnterRole, kReleaseRole, kOutputRole, QuotedText(login)));
    }
}

}  // namespace

void SwitchServerRelease(const QString& uri, bool on) {
    PgConnection connection(uri);
    if (!TableExists(connection)) {
        throw AppError(QStringLiteral("Auf dem Datenbankserver %1 gibt es keine Tabelle DATEN. Sie "
                                      "wird mit „ueberweis-db create %1“ angelegt.")
                           .arg(connection.Shown()));
    }
    CheckSwitchRights(connection, on);
    Result schema_result = connection.Exec(QStringLiteral("SELECT current_schema()"));
    // Kept unquoted, as SwitchOnSql and NoteSwitchSql each quote it for themselves.
    const QString schema = Text(schema_result.get(), 0, 0);
    // PostgreSQL can roll back changes to tables, functions and triggers, so a statement that
    // fails midway leaves neither half a switch nor a note of one.
    connection.InTransaction([&] {
        if (on) {
            for (const QString& sql : SwitchOnSql(schema)) {
                connection.Exec(sql);
            }
            // Comes after the journal's trigger is in place and so passes its check for the owner,
            // which CheckSwitchRights has already made for this login.
            connection.Exec(NoteSwitchSql(schema, true));
        } else {
            // Noted before the triggers go, so this entry is still checked by the journal's
            // trigger like the one for switching on.
            connection.Exec(NoteSwitchSql(schema, false));
            // Switching off removes the two triggers that enforce the release. Columns, functions,
            // roles and privileges stay, as does ueberweis_protokoll_verworfen, so switching on
            // again finds the earlier release data in the rows.
            connection.Exec(
                JournalSql(QStringLiteral("DROP TRIGGER IF EXISTS ueberweis_protokoll_freigabe ON "
                                          "%1.{Protokoll}"))
                    .arg(Quoted(schema)));
            connection.Exec(
                QStringLiteral("DROP TRIGGER IF EXISTS ueberweis_daten_freigabe ON %1.\"DATEN\"")
                    .arg(Quoted(schema)));
        }
    });
}

void GrantServerRole(const QString& uri, const QString& login, const QString& word) {
    // Maps the user's word to a fixed role name. An unknown word gives the empty QString and is
    // refused below before a connection is opened, so the role in the GRANT is one of three
    // constants.
    const QString role = word == u"erfassen"    ? kEnterRole
                         : word == u"freigeben" ? kReleaseRole
                         : word == u"ausgeben"  ? kOutputRole
                                                : QString();
    if (role.isEmpty()) {
        throw AppError(QStringLiteral("Die Rolle „%1“ gibt es nicht; möglich sind erfassen, "
                                      "freigeben und ausgeben.")
                           .arg(QuotedText(word)));
    }
    PgConnection connection(uri);
    // The login as a quoted identifier, never as SQL.
    Result quoted = connection.Exec(QStringLiteral("SELECT quote_ident($1), EXISTS (SELECT 1 FROM "
                                                   "pg_roles WHERE rolname = $1)"),
                                    {login.toUtf8()});
    // The name is compared exactly as given, capitals included, with pg_roles.
    if (Text(quoted.get(), 0, 1) != QStringLiteral("t")) {
        throw AppError(QStringLiteral("Auf dem Datenbankserver %1 gibt es die Anmeldung „%2“ "
                                      "nicht; sie wird mit „createuser %2“ angelegt.")
                           .arg(connection.Shown(), QuotedText(login)));
    }
    // GRANT takes no bound parameters for names, so the login goes in as the server's quote_ident
    // returned it: Kasse becomes "Kasse" with its quotes, while kasse stays bare. The role must
    // already exist on the server, as it does once the release has been switched on.
    connection.Exec(QStringLiteral("GRANT %1 TO %2").arg(role, Text(quoted.get(), 0, 0)));
}
