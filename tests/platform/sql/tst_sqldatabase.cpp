// Connections, statements and transactions of the SQL layer, once per engine.

#include "platform/sqldatabase.h"
#include "tests/support/testdatabase.h"

#include <QSqlDriver>
#include <QTest>
#include <QThread>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace dieta;
using namespace dieta::test;
using namespace Qt::StringLiterals;

#define ENGINE_DATABASE(name)                                                                      \
    DIETA_FETCH_ENGINE(engine);                                                                    \
    TestDatabase name(engine)

namespace {

QVariant scalar(QSqlDatabase conn, const QString& sql, const QVariantMap& values = {}) {
    QSqlQuery query = execSql(conn, sql, values);
    if (!query.next())
        return {};
    return query.value(0);
}

int countRows(TestDatabase& t, const QString& table) {
    return scalar(t.connection(), u"SELECT COUNT(*) FROM "_s + table).toInt();
}

} // namespace

class tst_SqlDatabase : public QObject {
    Q_OBJECT

private slots:
    void parseSelectsEngine_data();
    void parseSelectsEngine();
    void pgConnectionStrings_data();
    void pgConnectionStrings();
    void malformedPgConnectionStringsAreRefused();
    void placeholdersSkipLiteralsCommentsAndCasts();

    void nvl_data() { addEngineRows(); }
    void nvl();
    void repeatedPlaceholderBindsEveryOccurrence_data() { addEngineRows(); }
    void repeatedPlaceholderBindsEveryOccurrence();
    void unboundAndMisspeltPlaceholdersAreReported_data() { addEngineRows(); }
    void unboundAndMisspeltPlaceholdersAreReported();
    void failedStatementCarriesDriverText_data() { addEngineRows(); }
    void failedStatementCarriesDriverText();
    void transactionRollsBackUnlessCommitted_data() { addEngineRows(); }
    void transactionRollsBackUnlessCommitted();
    void concurrentWritersAllSucceed_data() { addEngineRows(); }
    void concurrentWritersAllSucceed();
    void connectionBelongsToItsThread_data() { addEngineRows(); }
    void connectionBelongsToItsThread();
    void threadEndRemovesItsConnection();
    void brokenPostgresConnectionIsReplaced();
    void sqliteConnectionSettings();
    void twoInstancesKeepSeparateConnections();
};

void tst_SqlDatabase::parseSelectsEngine_data() {
    QTest::addColumn<QString>("connection");
    QTest::addColumn<bool>("postgres");
    QTest::newRow("file") << u"/var/lib/dieta/dieta.db"_s << false;
    QTest::newRow("relative file") << u"data/dieta.db"_s << false;
    QTest::newRow("keywords") << u"host=127.0.0.1 port=5432 dbname=dieta user=x"_s << true;
    QTest::newRow("uri") << u"postgresql://x@127.0.0.1/dieta"_s << true;
    QTest::newRow("short uri") << u"postgres://127.0.0.1/dieta"_s << true;
}

void tst_SqlDatabase::parseSelectsEngine() {
    QFETCH(QString, connection);
    QFETCH(bool, postgres);
    const DatabaseConfig config = DatabaseConfig::parse(connection);
    QCOMPARE(config.engine == SqlEngine::PostgreSQL, postgres);
    QCOMPARE(postgres ? config.pgConnection : config.sqlitePath, connection);
}

void tst_SqlDatabase::pgConnectionStrings_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("keywords")
        << u"host=db.local port=6543 dbname=dieta user=nutri password='a b\\'c' sslmode=disable"_s
        << u"db.local"_s << 6543 << u"nutri"_s << u"a b'c"_s;
    QTest::newRow("uri") << u"postgresql://nutri:p%40ss@127.0.0.1:5433/dieta?sslmode=disable"_s
                         << u"127.0.0.1"_s << 5433 << u"nutri"_s << u"p@ss"_s;
}

void tst_SqlDatabase::pgConnectionStrings() {
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, password);
    const PgConnectionSettings s = parsePgConnection(text);
    QCOMPARE(s.host, host);
    QCOMPARE(s.port, port);
    QCOMPARE(s.databaseName, u"dieta"_s);
    QCOMPARE(s.userName, user);
    QCOMPARE(s.password, password);
    QCOMPARE(s.connectOptions, u"sslmode=disable"_s);
}

void tst_SqlDatabase::malformedPgConnectionStringsAreRefused() {
    QVERIFY_THROWS_EXCEPTION(SqlError, parsePgConnection(u"host=x password='open"_s));
    QVERIFY_THROWS_EXCEPTION(SqlError, parsePgConnection(u"host=x dbname"_s));
    QVERIFY_THROWS_EXCEPTION(SqlError, parsePgConnection(u"host=x port=http"_s));
}

void tst_SqlDatabase::placeholdersSkipLiteralsCommentsAndCasts() {
    const QString sql = uR"(SELECT ':NOT1', "a:NOT2", x::text -- :NOT3
        /* :NOT4 */ FROM t WHERE a = :P_A AND (b = :p_b OR :P_A = 'T') AND c = $$:NOT5$$)"_s;
    QCOMPARE(sqlPlaceholders(sql), (QStringList{u"P_A"_s, u"p_b"_s, u"P_A"_s}));
}

void tst_SqlDatabase::nvl() {
    ENGINE_DATABASE(t);
    if (t.db().engine() == SqlEngine::PostgreSQL)
        installPostgresFunctions(t.connection());
    t.exec(u"CREATE TABLE dieta (cd VARCHAR(4), qt NUMERIC(10,2), dt DATE)"_s);
    t.exec(u"INSERT INTO dieta VALUES ('0001', 2.5, '2026-12-07'), ('0002', NULL, NULL)"_s);
    const QString byCode = u"SELECT COUNT(*) FROM dieta WHERE cd = NVL(:P_CD, cd)"_s;
    auto count = [&](const QVariant& code) {
        return scalar(t.connection(), byCode, {{u"P_CD"_s, code}}).toInt();
    };
    QCOMPARE(count(QVariant()), 2);
    QCOMPARE(count(u"0002"_s), 1);
    QCOMPARE(count(u""_s), 0); // '' is a value on both engines, not NULL
    QCOMPARE(scalar(t.connection(), u"SELECT NVL(qt, 0) FROM dieta WHERE cd = '0002'"_s).toDouble(),
             0.0);
    QCOMPARE(scalar(t.connection(), u"SELECT NVL(qt, 0) FROM dieta WHERE cd = '0001'"_s).toDouble(),
             2.5);
    const QVariantMap day{{u"P_DT"_s, QDate(2000, 1, 1)}};
    QCOMPARE(
        scalar(t.connection(), u"SELECT COUNT(*) FROM dieta WHERE NVL(dt, :P_DT) = :P_DT"_s, day)
            .toInt(),
        1);
}

void tst_SqlDatabase::repeatedPlaceholderBindsEveryOccurrence() {
    ENGINE_DATABASE(t);
    t.exec(u"CREATE TABLE serv (cd VARCHAR(5))"_s);
    t.exec(u"INSERT INTO serv VALUES ('001'), ('002'), ('003')"_s);
    const QString sql = u"SELECT COUNT(*) FROM serv WHERE cd = :P_CD OR :P_T = 'T' OR cd = :P_CD"_s;
    QCOMPARE(scalar(t.connection(), sql, {{u"P_CD"_s, u"002"_s}, {u"P_T"_s, QVariant()}}).toInt(),
             1);
    QCOMPARE(scalar(t.connection(), sql, {{u"P_CD"_s, u"002"_s}, {u"P_T"_s, u"T"_s}}).toInt(), 3);

    // A use that alone says nothing of the type (IS NULL) after one that does: PostgreSQL
    // types the parameter once for both.
    const QString optional = u"SELECT COUNT(*) FROM serv WHERE (cd = :P_CD OR :P_CD IS NULL)"_s;
    QCOMPARE(scalar(t.connection(), optional, {{u"P_CD"_s, QVariant()}}).toInt(), 3);
    QCOMPARE(scalar(t.connection(), optional, {{u"P_CD"_s, u"003"_s}}).toInt(), 1);

    SqlStatement statement(t.connection(), sql);
    statement.bind(u"P_T"_s, QVariant());
    for (const QString& code : {u"001"_s, u"009"_s}) {
        statement.bind(u":P_CD"_s, code);
        statement.exec();
        QVERIFY(statement.next());
        QCOMPARE(statement.value(0).toInt(), code == u"001" ? 1 : 0);
    }
}

void tst_SqlDatabase::unboundAndMisspeltPlaceholdersAreReported() {
    ENGINE_DATABASE(t);
    t.exec(u"CREATE TABLE serv (cd VARCHAR(5), nm VARCHAR(40))"_s);
    SqlStatement statement(t.connection(),
                           u"SELECT nm FROM serv WHERE cd = :P_CDSERVFILI AND nm = :P_NM"_s);
    statement.bind(u"P_NM"_s, u"x"_s);
    QCOMPARE(statement.unboundPlaceholders(), QStringList{u"P_CDSERVFILI"_s});
    try {
        statement.exec();
        QFAIL("an unbound placeholder ran");
    } catch (const SqlError& error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(u"P_CDSERVFILI"), error.what());
    }
    QVERIFY_THROWS_EXCEPTION(SqlError, statement.bind(u"P_CDSERVFIL"_s, u"001"_s));
    statement.bind(u"p_cdservfili"_s, u"001"_s); // names compare case-insensitively
    statement.exec();
    QVERIFY(!statement.next());
}

void tst_SqlDatabase::failedStatementCarriesDriverText() {
    ENGINE_DATABASE(t);
    try {
        execSql(t.connection(), u"SELECT * FROM no_such_table WHERE a = :P_A"_s, {{u"P_A"_s, 1}});
        QFAIL("a bad statement reported success");
    } catch (const SqlError& error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(u"no_such_table"), error.what());
    }
}

void tst_SqlDatabase::transactionRollsBackUnlessCommitted() {
    ENGINE_DATABASE(t);
    t.exec(u"CREATE TABLE audit (id INTEGER)"_s);
    {
        WriteTransaction tx(t.db());
        execSql(tx.connection(), u"INSERT INTO audit VALUES (1)"_s);
    }
    QCOMPARE(countRows(t, u"audit"_s), 0);
    try {
        WriteTransaction tx(t.db());
        execSql(tx.connection(), u"INSERT INTO audit VALUES (2)"_s);
        execSql(tx.connection(), u"INSERT INTO missing VALUES (3)"_s);
        tx.commit();
    } catch (const SqlError&) {
    }
    QCOMPARE(countRows(t, u"audit"_s), 0);
    {
        WriteTransaction tx(t.db());
        execSql(tx.connection(), u"INSERT INTO audit VALUES (4)"_s);
        tx.commit();
    }
    QCOMPARE(countRows(t, u"audit"_s), 1);
    // The connection is usable again after each outcome: a new transaction opens.
    WriteTransaction again(t.db());
    again.commit();
}

void tst_SqlDatabase::concurrentWritersAllSucceed() {
    ENGINE_DATABASE(t);
    t.exec(u"CREATE TABLE counter (n INTEGER NOT NULL)"_s);
    t.exec(u"INSERT INTO counter VALUES (0)"_s);
    // SQLite's BEGIN IMMEDIATE serialises writers; PostgreSQL needs the row lock.
    const QString read = t.db().engine() == SqlEngine::SQLite
                             ? u"SELECT n FROM counter"_s
                             : u"SELECT n FROM counter FOR UPDATE"_s;
    constexpr int threads = 8;
    constexpr int writesPerThread = 100;
    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    QString firstError;
    std::mutex errorMutex;
    for (int i = 0; i < threads; ++i) {
        writers.emplace_back([&] {
            for (int w = 0; w < writesPerThread; ++w) {
                try {
                    // Read then write in one transaction: the pattern a deferred
                    // transaction turns into "database is locked" (and a lost update).
                    WriteTransaction tx(t.db());
                    const int n = scalar(tx.connection(), read).toInt();
                    execSql(tx.connection(), u"UPDATE counter SET n = :N"_s, {{u"N"_s, n + 1}});
                    tx.commit();
                } catch (const SqlError& error) {
                    std::lock_guard lock(errorMutex);
                    if (firstError.isEmpty())
                        firstError = QString::fromUtf8(error.what());
                    ++failures;
                }
            }
            t.db().releaseThreadConnection();
        });
    }
    for (auto& writer : writers)
        writer.join();
    QVERIFY2(failures == 0, qPrintable(u"%1 failed, first: %2"_s.arg(failures).arg(firstError)));
    QCOMPARE(scalar(t.connection(), u"SELECT n FROM counter"_s).toInt(), threads * writesPerThread);
}

void tst_SqlDatabase::connectionBelongsToItsThread() {
    ENGINE_DATABASE(t);
    t.exec(u"CREATE TABLE note (tx VARCHAR(20))"_s);
    const QString mainName = t.connection().connectionName();
    QString workerName;
    QString workerError;
    bool sameTwice = false;
    QThread* worker = QThread::create([&] {
        try {
            QSqlDatabase conn = t.db().connection();
            workerName = conn.connectionName();
            sameTwice = t.db().connection().connectionName() == workerName;
            execSql(conn, u"INSERT INTO note VALUES ('from worker')"_s);
        } catch (const SqlError& error) {
            workerError = QString::fromUtf8(error.what());
        }
        t.db().releaseThreadConnection();
    });
    worker->start();
    QVERIFY(worker->wait(60000));
    delete worker;
    QVERIFY2(workerError.isEmpty(), qPrintable(workerError));
    QVERIFY(sameTwice);
    QVERIFY(workerName != mainName);
    QVERIFY(!QSqlDatabase::contains(workerName));
    QCOMPARE(scalar(t.connection(), u"SELECT tx FROM note"_s).toString(), u"from worker"_s);
    QCOMPARE(t.connection().connectionName(), mainName);
}

void tst_SqlDatabase::threadEndRemovesItsConnection() {
    TestDatabase t(TestEngine::SQLite);
    QString name;
    std::thread worker([&] { name = t.db().connection().connectionName(); });
    worker.join();
    QVERIFY(!name.isEmpty());
    QVERIFY(!QSqlDatabase::contains(name));
}

void tst_SqlDatabase::brokenPostgresConnectionIsReplaced() {
    if (!engineAvailable(TestEngine::PostgreSQL))
        QSKIP(kPgOffMessage);
    TestDatabase t(TestEngine::PostgreSQL);
    const int backend = scalar(t.connection(), u"SELECT pg_backend_pid()"_s).toInt();
    {
        // Another session ends ours, as a server restart would.
        SqlDatabase admin(DatabaseConfig::parse(testPgConnection()));
        execSql(admin.connection(), u"SELECT pg_terminate_backend(:PID)"_s, {{u"PID"_s, backend}});
        admin.releaseThreadConnection();
    }
    QVERIFY_THROWS_EXCEPTION(SqlError, execSql(t.connection(), u"SELECT 1"_s));
    QCOMPARE(scalar(t.connection(), u"SELECT 1"_s).toInt(), 1);
    QVERIFY(scalar(t.connection(), u"SELECT pg_backend_pid()"_s).toInt() != backend);
}

void tst_SqlDatabase::sqliteConnectionSettings() {
    TestDatabase t(TestEngine::SQLite);
    QSqlDatabase conn = t.connection();
    QCOMPARE(scalar(conn, u"PRAGMA journal_mode"_s).toString(), u"wal"_s);
    QCOMPARE(scalar(conn, u"PRAGMA foreign_keys"_s).toInt(), 1);
    QCOMPARE(scalar(conn, u"PRAGMA synchronous"_s).toInt(), 1); // NORMAL
    QCOMPARE(scalar(conn, u"PRAGMA busy_timeout"_s).toInt(), 10000);
}

void tst_SqlDatabase::twoInstancesKeepSeparateConnections() {
    TestDatabase a(TestEngine::SQLite);
    TestDatabase b(TestEngine::SQLite);
    a.exec(u"CREATE TABLE only_in_a (x INTEGER)"_s);
    QVERIFY(a.connection().connectionName() != b.connection().connectionName());
    QVERIFY_THROWS_EXCEPTION(SqlError, b.exec(u"SELECT * FROM only_in_a"_s));
    // What is kept under a database is told apart by its connection alone.
    QCOMPARE(databaseInstanceOf(a.connection()), a.db().instanceId());
    QCOMPARE(databaseInstanceOf(b.connection()), b.db().instanceId());
    QVERIFY(a.db().instanceId() != b.db().instanceId());
    const QSqlDatabase mainConnection = a.connection();
    quint64 fromWorker = 1;
    QThread* worker = QThread::create([&] { fromWorker = databaseInstanceOf(mainConnection); });
    worker->start();
    QVERIFY(worker->wait(60000));
    delete worker;
    QCOMPARE(fromWorker, quint64(0)); // not one of that thread's connections
    QCOMPARE(databaseInstanceOf(QSqlDatabase()), quint64(0));
}

QTEST_GUILESS_MAIN(tst_SqlDatabase)
#include "tst_sqldatabase.moc"
