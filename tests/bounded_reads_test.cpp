// Replies bad by their size: a cover, a result picture, a demo clip or a chat answer that
// never ends, or comes as one huge block, fails at the limit of its kind, holds memory to
// about that limit while it lasts, and leaves no file behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include "API/API+DataStream.h"
#include "Common/Utils/UtilsImageLoader.h"
#include "Common/Utils/VideoCache.h"
#include "platform/foundation/Folders.h"
#include "platform/media/WebImage.h"
#include "platform/ui/ImageView.h"
#include "support/ResidentMemory.h"
#include "support/ServiceHarness.h"

namespace {

using localservice::Operation;
using localservice::Reply;
using platform::BodyKind;
using platform::UrlError;

// How one of the four readers of large bodies ended.
struct Ending {
  bool done = false;
  std::optional<int> errorCode;  // none: no error, or the reader does not say
  bool kept = false;             // it produced a picture, a file or text past the limit
};

enum class Reader { Cover, Result, Clip, Chat };

QStringList filesUnder(const QString& dir) {
  QStringList files;
  QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  return files;
}

class BoundedReads : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h.started);
    // Past its limit a reader that kept reading would get this much, then a closed
    // connection: a fault shows as a failed test, not as a machine out of memory.
    h.service.setFloodCapBytes(qint64(512) << 20);
  }

  // Starts `reader` on its address and waits for its end.
  Ending run(Reader reader) {
    auto end = std::make_shared<Ending>();
    switch (reader) {
      case Reader::Cover:
        webImages.setImage(&view, QUrl(h.url("/pictures/cover/101.jpg")), nullptr, {},
                           [end](const platform::WebImageResult& r) {
                             end->done = true;
                             end->kept = !r.image.isNull();
                             if (r.error) end->errorCode = r.error->code;
                           });
        break;
      case Reader::Result:
        loader.download(QUrl(h.url("/pictures/result/local-1.jpg")), &context,
                        [end](std::optional<QString> file, QImage image, std::optional<UrlError> error) {
                          end->done = true;
                          end->kept = file.has_value() || !image.isNull();
                          if (error) end->errorCode = error->code;
                        });
        break;
      case Reader::Clip:
        clips.loadVideo(QUrl(h.url("/videos/ai_cartoon.mp4")), &context, [end](const std::optional<QUrl>& local) {
          end->done = true;
          end->kept = local.has_value();
        });
        break;
      case Reader::Chat: {
        auto text = std::make_shared<qsizetype>(0);
        chat->onDataReceived = [end, text](const QString& piece) {
          *text += piece.size();
          end->kept = *text > platform::bodyLimit(BodyKind::ChatAnswer);
        };
        chat->onCompletion = [end](const std::optional<UrlError>& error) {
          end->done = true;
          if (error) end->errorCode = error->code;
        };
        chatTask = performDataStreamRequest(h.url("/i4/aichat_question_stream/x"), chat,
                                            {{"queststion", "Tell me everything."}}, &context);
        break;
      }
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return end->done; }, 120000));
    return *end;
  }

  ServiceHarness h;
  QTemporaryDir temp;
  QObject context;
  platform::WebImageManager webImages{temp.filePath("web")};
  platform::ImageView view;
  UtilsImageLoader loader{temp.filePath("img_cache")};
  VideoCache clips;
  std::shared_ptr<DataStreamHandler> chat = std::make_shared<DataStreamHandler>();
  std::shared_ptr<platform::UrlTask> chatTask;
};

TEST_F(BoundedReads, EachKindFailsAtItsLimitWithMemoryBoundedAndNoFileLeft) {
  const struct {
    const char* name;
    Reader reader;
    Operation op;
    BodyKind kind;
    bool endless;  // else one huge block
    bool saysWhy;  // the reader hands the transport's error on
  } cases[] = {
      {"cover, endless", Reader::Cover, Operation::Picture, BodyKind::Picture, true, true},
      {"cover, one huge block", Reader::Cover, Operation::Picture, BodyKind::Picture, false, true},
      {"result, endless", Reader::Result, Operation::Picture, BodyKind::Picture, true, true},
      {"result, one huge block", Reader::Result, Operation::Picture, BodyKind::Picture, false, true},
      {"clip, endless", Reader::Clip, Operation::Video, BodyKind::Clip, true, false},
      {"clip, one huge block", Reader::Clip, Operation::Video, BodyKind::Clip, false, false},
      {"chat, endless", Reader::Chat, Operation::Chat, BodyKind::ChatAnswer, true, true},
      {"chat, one huge block", Reader::Chat, Operation::Chat, BodyKind::ChatAnswer, false, true},
  };
  const bool peakReset = ResidentMemory::resetPeak();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h.service.scriptNext(c.op, c.endless ? Reply::endless() : Reply::hugeBlock());
    if (peakReset) ResidentMemory::resetPeak();
    const qint64 before = ResidentMemory::currentBytes();
    const Ending end = run(c.reader);
    const qint64 growth = ResidentMemory::peakBytes() - before;

    EXPECT_FALSE(end.kept);
    if (c.saysWhy) {
      EXPECT_EQ(end.errorCode, UrlError::DataLengthExceedsMaximum);
    }
    // The body up to the limit, its copies on the way and what the transport reads ahead.
    const qint64 ceiling = 3 * platform::bodyLimit(c.kind) + (qint64(64) << 20) + ResidentMemory::kSanitizerSlackBytes;
    EXPECT_LT(growth, ceiling) << growth / (1 << 20) << " MiB";
    // The client stopped reading at its limit: the service sent no more than that and what
    // the connection's buffers hold.
    EXPECT_LT(h.service.floodedBytes(), platform::bodyLimit(c.kind) + (qint64(32) << 20))
        << h.service.floodedBytes() / (1 << 20) << " MiB";
    // Nothing of it on disk: no download file, no picture or clip kept.
    EXPECT_TRUE(QTest::qWaitFor([] { return filesUnder(platform::Folders::caches()).isEmpty(); }, 5000))
        << filesUnder(platform::Folders::caches()).join(' ').toStdString();
    EXPECT_TRUE(filesUnder(temp.path()).isEmpty()) << filesUnder(temp.path()).join(' ').toStdString();
  }
  EXPECT_TRUE(clips.downloadingVideos().isEmpty());
}

}  // namespace
