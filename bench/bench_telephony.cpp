// Typing telephone numbers digit by digit: our as-you-type formatter (property setter, change
// detection, signals) against libphonenumber's formatter fed the same digits directly.
#include "asyoutypeformatterwrapper.h"
#include "benchsupport.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <phonenumbers/asyoutypeformatter.h>
#include <phonenumbers/phonenumberutil.h>

#include <memory>

namespace {

// Builds the 1,000 numbers once per process, on the first call. Each is "07" followed by ten
// random digits, so it is 12 characters long. The fixed seed 42 gives the same digits in every run
// and to both benchmarks.
const QStringList &numbers()
{
    static const QStringList list = [] {
        QStringList generated;
        QRandomGenerator random(42);
        for (int i = 0; i < 1000; ++i) {
            QString number = QStringLiteral("07");
            while (number.size() < 12)
                number.append(QChar(u'0' + random.bounded(10)));
            generated.append(number);
        }
        return generated;
    }();
    return list;
}

void BM_Ours(benchmark::State &state)
{
    for (auto _ : state) {
        for (const QString &number : numbers()) {
            AsYouTypeFormatterWrapper formatter;
            formatter.setRegionCode(QStringLiteral("GB"));
            // Feeds growing prefixes ("0", "07", "07x", ...), so one number makes twelve setter
            // calls, as if typed one key at a time.
            for (int length = 1; length <= number.size(); ++length)
                formatter.setRawPhoneNumber(number.left(length));
            benchmark::DoNotOptimize(formatter.formattedNumber());
        }
    }
}

void BM_Raw(benchmark::State &state)
{
    const auto *util = i18n::phonenumbers::PhoneNumberUtil::GetInstance();
    for (auto _ : state) {
        for (const QString &number : numbers()) {
            // A new formatter for each number, as the wrapper in BM_Ours is made anew per number,
            // so neither side carries state from one number to the next; the unique_ptr owns the
            // formatter the library hands out.
            std::unique_ptr<i18n::phonenumbers::AsYouTypeFormatter> formatter(util->GetAsYouTypeFormatter("GB"));
            std::string output;
            for (const QChar digit : number)
                formatter->InputDigitAndRememberPosition(digit.unicode(), &output);
            benchmark::DoNotOptimize(output);
        }
    }
}

} // namespace

BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Reports BM_Ours's time divided by BM_Raw's as "telephony-asyoutype", with no goal; the exit
    // code is 1 if either benchmark did not run.
    return runBenchmarks(argc, argv, { { QStringLiteral("telephony-asyoutype"), QStringLiteral("BM_Ours"), QStringLiteral("BM_Raw") } });
}
