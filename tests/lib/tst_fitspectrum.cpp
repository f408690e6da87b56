/*
 * Checks computeFft and fftBinCount against known spectra and a directly summed DFT. The transform
 * works in place: the block is zero-padded to a power of two N and ends up holding the real parts,
 * while the two output vectors receive N / 2 + 1 frequencies and magnitudes. With the last
 * argument true, the mean is subtracted and the samples are divided by their count, so expected
 * magnitudes differ between the two modes. Because the input is overwritten, tests that need the
 * original samples copy them or compute the reference before the call.
 */
#include "TestMain.h"
#include "lib/fitting/Fft.h"

#include "TestUtil.h"

#include <QtConcurrent>
#include <QtTest>
#include <cmath>
#include <complex>

namespace {

// Direct DFT as the reference: X[k] = sum x[n] e^(-2 pi i k n / N).
std::vector<std::complex<double>> referenceDft(const QVector<double>& x)
{
    // The cost grows with N squared, which is fine for the short blocks used here. No scaling is
    // applied, so bin 0 is the plain sum of the samples.
    const int N = int(x.size());
    std::vector<std::complex<double>> out(N);
    for (int k = 0; k < N; ++k) {
        std::complex<double> sum = 0.0;
        for (int n = 0; n < N; ++n)
            sum += x[n] * std::polar(1.0, -2.0 * M_PI * double(k) * n / N);
        out[k] = sum;
    }
    return out;
}

} // namespace

class TestFitSpectrum : public QObject
{
    Q_OBJECT

private slots:
    void binCount_data();
    void binCount();
    void frequencyAxis();
    void sineOnBin_data();
    void sineOnBin();
    void constantBlock();
    void matchesDefinition_data();
    void matchesDefinition();
    void nanSamples();
    void emptyBlock();
    void concurrentCalls();
};

void TestFitSpectrum::binCount_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("bins");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("2") << 2 << 2;
    // Three samples are padded to 4, giving 4 / 2 + 1 = 3 bins; likewise 5 becomes 8 and yields 5.
    QTest::newRow("3") << 3 << 3;
    QTest::newRow("5") << 5 << 5;
    QTest::newRow("1000") << 1000 << 513;
    QTest::newRow("1024") << 1024 << 513;
    // One sample past a power of two doubles the length: 1025 becomes 2048, hence 1025 bins.
    QTest::newRow("1025") << 1025 << 1025;
}

void TestFitSpectrum::binCount()
{
    QFETCH(int, n);
    QFETCH(int, bins);
    QCOMPARE(fftBinCount(n), bins);
    // Confirms that the predicted count matches the vectors computeFft really fills; the empty
    // block has its own test.
    if (n > 0) {
        QVector<double> data(n, 1.0), f, a;
        computeFft(&data, &f, &a, 100.0, false);
        QCOMPARE(int(a.size()), bins);
        QCOMPARE(int(f.size()), bins);
    }
}

void TestFitSpectrum::frequencyAxis()
{
    QVector<double> data(1000, 0.5), f, a;
    computeFft(&data, &f, &a, 1000.0, true);
    QCOMPARE(data.size(), 1024);
    QCOMPARE(f.size(), 513);
    QCOMPARE(f.first(), 0.0);
    // The spacing uses the padded length, 1000 / 1024 = 0.9765625, not 1000 / 1000. The last bin,
    // 512 steps on, is half the sampling rate.
    QCOMPARE(f[1], 0.9765625);
    QCOMPARE(f.last(), 500.0);
}

void TestFitSpectrum::sineOnBin_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("bin");
    QTest::addColumn<double>("amplitude");
    QTest::addColumn<double>("offset");
    QTest::newRow("n 256 bin 10") << 256 << 10 << 3.0 << 0.0;
    QTest::newRow("n 1024 bin 100 offset") << 1024 << 100 << 0.25 << 7.0;
    // Bin 31 is the last one below n / 2 = 32. At n / 2 itself the sine would have no separate
    // mirror bin and the amplitude / 2 rule would not hold.
    QTest::newRow("n 64 bin 31") << 64 << 31 << 1.0 << -2.0;
}

void TestFitSpectrum::sineOnBin()
{
    QFETCH(int, n);
    QFETCH(int, bin);
    QFETCH(double, amplitude);
    QFETCH(double, offset);
    const double fs = 512.0;
    QVector<double> data(n), f, a;
    // A whole number of periods fits the block, so no energy leaks into other bins, and the 0.3
    // phase spreads the peak over real and imaginary parts.
    for (int i = 0; i < n; ++i)
        data[i] = offset + amplitude * std::sin(2.0 * M_PI * bin * i / n + 0.3);
    computeFft(&data, &f, &a, fs, true);
    QCOMPARE(a.size(), n / 2 + 1);
    // An unscaled DFT would give amplitude * n / 2; the division by n leaves amplitude / 2, so 3.0
    // reads as 1.5 at 10 * 512 / 256 = 20 Hz.
    VARNIX_FUZZY_COMPARE_D(a[bin], amplitude / 2.0, 1e-10);
    VARNIX_FUZZY_COMPARE_D(f[bin], bin * fs / n, 1e-15);
    // Bin 0 is included, which also proves that the offset was removed.
    for (int i = 0; i < a.size(); ++i) {
        if (i != bin)
            QVERIFY2(a[i] < 1e-12 * amplitude, qPrintable(QString::number(i)));
    }
}

void TestFitSpectrum::constantBlock()
{
    const double c = 2.5;
    {
        // 300 is not a power of two, so this also shows that the mean is taken before padding.
        // Averaging over 512 values would leave a step at the end of the data and a non-zero
        // spectrum.
        QVector<double> data(300, c), f, a;
        computeFft(&data, &f, &a, 10.0, true);
        for (double v : a)
            QVERIFY(std::fabs(v) < 1e-12);
    }
    {
        QVector<double> data(256, c), f, a;
        computeFft(&data, &f, &a, 10.0, false);
        VARNIX_FUZZY_COMPARE_D(a[0], 256 * c, 1e-14);
        for (int i = 1; i < a.size(); ++i)
            QVERIFY(std::fabs(a[i]) < 1e-10);
    }
    {
        // Zero padding: bin 0 is still n * c.
        QVector<double> data(300, c), f, a;
        // Without mean removal there is no division by n either: bin 0 is 300 * 2.5 = 750.
        computeFft(&data, &f, &a, 10.0, false);
        QCOMPARE(data.size(), 512);
        VARNIX_FUZZY_COMPARE_D(a[0], 300 * c, 1e-14);
    }
}

void TestFitSpectrum::matchesDefinition_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("removeMean");
    QTest::newRow("n 1") << 1 << false;
    QTest::newRow("n 2") << 2 << false;
    QTest::newRow("n 7 mean") << 7 << true;
    QTest::newRow("n 37") << 37 << false;
    QTest::newRow("n 100 mean") << 100 << true;
}

void TestFitSpectrum::matchesDefinition()
{
    QFETCH(int, n);
    QFETCH(bool, removeMean);
    QVector<double> data(n);
    for (int i = 0; i < n; ++i)
        data[i] = std::cos(0.37 * i * i) + 0.01 * i;

    // The copy must be taken before computeFft overwrites the block.
    QVector<double> expectedInput = data;
    if (removeMean) {
        double mean = 0.0;
        for (double v : expectedInput)
            mean += v;
        mean /= n;
        // Centring and scaling use the original n and come before the resize, so the padding stays
        // exactly 0.
        for (double& v : expectedInput)
            v = (v - mean) / n;
    }
    // Recovers the padded length from the bin count: n = 7 gives 5 bins and N = 8. A single bin
    // needs its own case because (1 - 1) * 2 would be 0.
    const int N = fftBinCount(n) == 1 ? 1 : (fftBinCount(n) - 1) * 2;
    expectedInput.resize(N, 0.0);
    const auto X = referenceDft(expectedInput);

    QVector<double> f, a;
    computeFft(&data, &f, &a, 1.0, removeMean);
    QCOMPARE(int(data.size()), N);
    QCOMPARE(int(a.size()), N / 2 + 1);
    for (int k = 0; k <= N / 2; ++k)
        QVERIFY2(std::fabs(a[k] - std::abs(X[k])) < 1e-12 * (1.0 + std::abs(X[0])), qPrintable(QString::number(k)));
    // The block keeps the real parts of every bin.
    for (int k = 0; k < N; ++k)
        QVERIFY2(std::fabs(data[k] - X[k].real()) < 1e-12 * (1.0 + std::abs(X[0])), qPrintable(QString::number(k)));
}

void TestFitSpectrum::nanSamples()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QVector<double> data = {1.0, nan, 3.0, nan, 5.0, 7.0, nan, 8.0};
    // Mean of the finite samples: 24 / 5; NaN counts as 0 after the removal.
    QVector<double> expected(8);
    // NaN samples are left out of both the mean and the divisor, which is 5 here rather than 8.
    for (int i = 0; i < 8; ++i)
        expected[i] = std::isnan(data[i]) ? 0.0 : (data[i] - 4.8) / 5.0;
    const auto X = referenceDft(expected);
    QVector<double> f, a;
    computeFft(&data, &f, &a, 8.0, true);
    for (int k = 0; k <= 4; ++k) {
        QVERIFY(std::isfinite(a[k]));
        QVERIFY(std::fabs(a[k] - std::abs(X[k])) < 1e-13);
    }

    // Without mean removal NaN is simply 0.
    QVector<double> raw = {nan, 2.0, nan, 2.0};
    computeFft(&raw, &f, &a, 4.0, false);
    // The block acts as {0, 2, 0, 2}: bin 0 sums to 4, and bin 2 alternates signs to -4, whose
    // magnitude is 4.
    VARNIX_FUZZY_COMPARE_D(a[0], 4.0, 1e-15);
    VARNIX_FUZZY_COMPARE_D(a[2], 4.0, 1e-15);
}

void TestFitSpectrum::emptyBlock()
{
    // The outputs start non-empty so that the test notices if stale values are left behind.
    QVector<double> data, f = {1.0}, a = {2.0};
    computeFft(&data, &f, &a, 100.0, true);
    QVERIFY(data.isEmpty());
    QVERIFY(f.isEmpty());
    QVERIFY(a.isEmpty());
}

void TestFitSpectrum::concurrentCalls()
{
    // Planning goes through FFTW's global planner; parallel callers must not clash.
    QList<int> sizes;
    // Lengths run from 100 to 2431, so the workers need several transform sizes, from 128 to 4096,
    // at once.
    for (int i = 0; i < 64; ++i)
        sizes << 100 + 37 * i;
    const QList<bool> ok = QtConcurrent::blockingMapped(sizes, [](int n) {
        QVector<double> data(n), f, a;
        const int bin = 5;
        const int N = (fftBinCount(n) - 1) * 2;
        for (int i = 0; i < n; ++i)
            data[i] = std::sin(2.0 * M_PI * bin * i / N);
        // Growing the block to N and continuing the sine gives exactly 5 periods. Letting
        // computeFft pad with zeros would cut the wave short and spoil the expected N / 2 peak.
        data.resize(N, 0.0);
        for (int i = n; i < N; ++i)
            data[i] = std::sin(2.0 * M_PI * bin * i / N);
        computeFft(&data, &f, &a, 1.0, false);
        // Workers only return a flag; the assertions run afterwards in the test slot.
        // blockingMapped keeps the input order, so ok[i] belongs to sizes[i].
        return std::fabs(a[bin] - N / 2.0) < 1e-9 * N;
    });
    for (qsizetype i = 0; i < ok.size(); ++i)
        QVERIFY2(ok[i], qPrintable(QString::number(sizes[i])));
}

VARNIX_TEST_MAIN(TestFitSpectrum)
#include "tst_fitspectrum.moc"
