// Sealing and opening request bodies of 64 KiB, 1 MiB and 8 MiB, measured against a floor
// taken in the same run: one raw AES-128-ECB pass plus one Base64 encoding of the same
// bytes, the least work any envelope must do. The "x_floor" counter and the summary at
// the end give the ratio. Goals: sealing within 1.5x of the floor at 8 MiB; opening, which
// every reply and every piece of a chat answer waits on, within 2x at 1 and 8 MiB and 5x
// at 64 KiB (where the RSA step weighs most).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>

#include <cstdio>
#include <memory>

#include "envelope/Envelope.h"
#include "envelope/UtilsEncrypt.h"
#include "support/FloorRatio.h"
#include "support/TestKeys.h"

namespace {

// A job request of the given size: mostly the Base64 of a photo, as real bodies are.
QString body(qsizetype bytes) {
  const QString head = QStringLiteral(R"({"request_id":"0123456789abcdef","api_type":"face-swap","swap_image":")");
  const QString tail = QStringLiteral(R"("})");
  QByteArray filler(bytes - head.size() - tail.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < filler.size(); ++i)
    filler[i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(i * 7919) % 64];
  return head + QString::fromLatin1(filler) + tail;
}

template <class F>
void timed(benchmark::State& state, const char* name, qsizetype size, F&& work) {
  floorratio::timed(state, name, size, work);
  state.SetBytesProcessed(state.iterations() * size);
}

void BM_Floor(benchmark::State& state) {
  const qsizetype size = state.range(0);
  const QByteArray plain = body(size).toUtf8();
  const unsigned char key[16] = {'A', 'b', '3', '(', 'x', ')', '!', '@', '#', '$', '%', '^', '&', '*', 'Z', 'z'};
  QByteArray cipher(plain.size() + 16, Qt::Uninitialized);
  QByteArray text(plain.size() / 3 * 4 + 8, Qt::Uninitialized);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  timed(state, "floor", size, [&] {
    int n = 0, tail = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr);
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(cipher.data()), &n,
                      reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size()));
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(cipher.data()) + n, &tail);
    const int chars = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                      reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size()));
    benchmark::DoNotOptimize(chars);
    benchmark::DoNotOptimize(cipher.data());
    benchmark::ClobberMemory();
  });
  EVP_CIPHER_CTX_free(ctx);
}

void BM_Seal(benchmark::State& state) {
  const qsizetype size = state.range(0);
  const QString json = body(size);
  UtilsEncrypt::setServerPublicKey(TestKeys::server().publicPem);
  timed(state, "seal", size, [&] {
    QByteArray sealed = encryptEnvelope(json);
    benchmark::DoNotOptimize(sealed.data());
  });
}

void BM_Open(benchmark::State& state) {
  const qsizetype size = state.range(0);
  const QString reply = QString::fromUtf8(sealEnvelope(body(size), TestKeys::app().publicPem));
  UtilsEncrypt::setAppPrivateKey(TestKeys::app().privatePem);
  timed(state, "open", size, [&] {
    QString opened = decryptEnvelope(reply);
    benchmark::DoNotOptimize(opened.data());
  });
}

constexpr std::int64_t kSizes[] = {64 << 10, 1 << 20, 8 << 20};

void sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t s : kSizes) b->Arg(s);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Floor)->Apply(sizes);
BENCHMARK(BM_Seal)->Apply(sizes);
BENCHMARK(BM_Open)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nenvelope ratios to the floor (AES-128-ECB pass + Base64 of the same bytes):\n");
  for (std::int64_t s : kSizes) {
    const auto floor = floorratio::seconds(floorratio::kFloor, s);
    if (!floor) continue;
    for (const char* name : {"seal", "open"}) {
      if (const auto t = floorratio::seconds(name, s))
        std::printf("  %-4s %5lld KiB: %.2fx (%.3f ms vs floor %.3f ms)\n", name, static_cast<long long>(s >> 10),
                    *t / *floor, *t * 1e3, *floor * 1e3);
    }
  }
  if (const auto seal8 = floorratio::ratio("seal", 8 << 20))
    std::printf("goal: sealing 8 MiB within 1.5x of the floor: %s\n", *seal8 <= 1.5 ? "met" : "NOT met");
  const auto open64k = floorratio::ratio("open", 64 << 10), open1m = floorratio::ratio("open", 1 << 20),
             open8m = floorratio::ratio("open", 8 << 20);
  if (open64k && open1m && open8m)
    std::printf("goal: opening within 2x of the floor at 1 and 8 MiB and 5x at 64 KiB: %s\n",
                *open1m <= 2 && *open8m <= 2 && *open64k <= 5 ? "met" : "NOT met");
  return 0;
}
