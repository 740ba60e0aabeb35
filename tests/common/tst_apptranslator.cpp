/*
 * Checks three things about AppTranslator::installCatalogues. It hangs two translators under the
 * given parent. A locale's own catalogue answers before the engineering-English one, which still
 * answers the ids the locale leaves untranslated. The translations go when the parent is
 * destroyed.
 */
#include "apptranslator.h"

#include <QtTest>

class tst_AppTranslator : public QObject
{
    Q_OBJECT

private slots:
    void localeCatalogueWinsOverEngineeringEnglish_data();
    void localeCatalogueWinsOverEngineeringEnglish();
    void translatorsLeaveWithTheirParent();
};

void tst_AppTranslator::localeCatalogueWinsOverEngineeringEnglish_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("greeting");
    QTest::addColumn<QString>("farewell");

    QTest::newRow("translated locale") << "fi_FI" << "Hei" << "Goodbye (engineering English)";
    QTest::newRow("untranslated locale") << "de_DE" << "Hello (engineering English)" << "Goodbye (engineering English)";
}

void tst_AppTranslator::localeCatalogueWinsOverEngineeringEnglish()
{
    QFETCH(QString, locale);
    QFETCH(QString, greeting);
    QFETCH(QString, farewell);

    // The default locale is set first and the catalogues installed below follow it, so fi_FI gets
    // "Hei" while de_DE falls back to engineering English for both ids.
    QLocale::setDefault(QLocale(locale));
    QObject engine;
    AppTranslator::installCatalogues(&engine, QStringLiteral("quillet-test"), QStringLiteral(CATALOGUE_DIR));
    QCOMPARE(engine.findChildren<AppTranslator *>().size(), 2);

    QCOMPARE(qtTrId("quillet-test-greeting"), greeting);
    QCOMPARE(qtTrId("quillet-test-farewell"), farewell);
}

void tst_AppTranslator::translatorsLeaveWithTheirParent()
{
    QLocale::setDefault(QLocale(QStringLiteral("fi_FI")));
    {
        QObject engine;
        AppTranslator::installCatalogues(&engine, QStringLiteral("quillet-test"), QStringLiteral(CATALOGUE_DIR));
        QCOMPARE(qtTrId("quillet-test-greeting"), QStringLiteral("Hei"));
    }
    // Outside the scope the parent and its translators are gone, and qtTrId returns the id itself.
    QCOMPARE(qtTrId("quillet-test-greeting"), QStringLiteral("quillet-test-greeting"));
}

QTEST_GUILESS_MAIN(tst_AppTranslator)
#include "tst_apptranslator.moc"
