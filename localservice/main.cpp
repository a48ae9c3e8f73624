// pellora-localservice: the stand-in of the remote service on loopback, for running and
// demonstrating the application without internet.
//
//   pellora-localservice --port N [--server-private-key PEM] [--app-public-key PEM]
//                        [--job-finish-after N] [--job-outcome a,b,...] [--slow-ms N]
//                        [--plain] [--quiet]
//
// --job-outcome sets how the jobs end: the first job created takes the first outcome, the
// second the second, and the last one repeats. Outcomes: done, failed, no-url, bad-url,
// never, slow, picture-missing, picture-not-image, swap-limit, refused.
// --trickle-job-ms N sends every answer of job creation, status and picture one byte every
// N milliseconds (a service too slow to ever finish a job).
// The key options take a PEM file (or PEM text); by default the halves made or given with
// the build are used. A build given keys of its own without those halves has none: then
// both options are needed, and the service stops at once saying so. The first line on
// standard output is the service's address.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#include "localservice/LocalService.h"

namespace {
// A PEM option: the text itself, or the file it names.
bool readPem(const QString& value, QString* pem) {
  if (value.isEmpty()) return true;
  if (value.contains(QLatin1String("-----BEGIN"))) {
    *pem = value;
    return true;
  }
  QFile file(value);
  if (!file.open(QIODevice::ReadOnly)) return false;
  *pem = QString::fromUtf8(file.readAll());
  return true;
}

const QCommandLineOption kTrickleJob(
    QStringLiteral("trickle-job-ms"),
    QStringLiteral("Send the answers of job creation, status and picture one byte every N ms (0: at once)."),
    QStringLiteral("N"), QStringLiteral("0"));

// The trickle the command line asks for, into `options`; false when it is not a number.
bool readTrickle(const QCommandLineParser& parser, localservice::Options* options) {
  bool ok = false;
  const int ms = parser.value(kTrickleJob).toInt(&ok);
  if (!ok || ms < 0) return false;
  if (ms > 0) {
    using localservice::Operation;
    options->trickled = {Operation::TaskCreate, Operation::TaskInfo, Operation::Picture};
    options->trickleIntervalMs = ms;
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("pellora-localservice"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Local stand-in of the Pellora service on loopback."));
  parser.addHelpOption();
  parser.addOption(kTrickleJob);
  const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                                QStringLiteral("N"), QStringLiteral("0"));
  const QCommandLineOption serverKey(QStringLiteral("server-private-key"),
                                     QStringLiteral("The service's RSA private key (PEM file)."), QStringLiteral("PEM"));
  const QCommandLineOption appKey(QStringLiteral("app-public-key"),
                                  QStringLiteral("The application's RSA public key (PEM file)."), QStringLiteral("PEM"));
  const QCommandLineOption finish(QStringLiteral("job-finish-after"),
                                  QStringLiteral("Status queries answered 'running' before a job is done."),
                                  QStringLiteral("N"), QStringLiteral("2"));
  const QCommandLineOption outcome(
      QStringLiteral("job-outcome"),
      QStringLiteral("How the jobs end, in the order they are created, the last repeating: done, failed, no-url, "
                     "bad-url, never, slow, picture-missing, picture-not-image, swap-limit, refused."),
      QStringLiteral("a,b,..."), QStringLiteral("done"));
  const QCommandLineOption slow(QStringLiteral("slow-ms"),
                                QStringLiteral("How long a slow job's status answers and picture wait."),
                                QStringLiteral("N"), QStringLiteral("2000"));
  const QCommandLineOption plain(QStringLiteral("plain"), QStringLiteral("Answer in plain JSON, not sealed."));
  const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Do not log requests."));
  const QCommandLineOption chatInterval(QStringLiteral("chat-block-interval"),
                                        QStringLiteral("Milliseconds between the blocks of a chat answer."),
                                        QStringLiteral("MS"), QStringLiteral("40"));
  parser.addOptions({port, serverKey, appKey, finish, outcome, slow, plain, quiet, chatInterval});
  parser.process(app);

  // The options' own mistakes first: a command line with one is wrong whatever the keys.
  localservice::Options options;
  bool ok = false;
  const int portNumber = parser.value(port).toInt(&ok);
  if (!ok || portNumber < 0 || portNumber > 65535) {
    std::fprintf(stderr, "pellora-localservice: bad --port\n");
    return 2;
  }
  options.jobFinishAfter = qMax(0, parser.value(finish).toInt());
  QString unknown;
  const std::optional<QList<localservice::JobOutcome>> outcomes =
      localservice::parseJobOutcomes(parser.value(outcome), &unknown);
  if (!outcomes) {
    std::fprintf(stderr, "pellora-localservice: unknown job outcome \"%s\"\n", unknown.toUtf8().constData());
    return 2;
  }
  options.jobOutcomes = *outcomes;
  const int slowMs = parser.value(slow).toInt(&ok);
  if (!ok || slowMs < 0) {
    std::fprintf(stderr, "pellora-localservice: bad --slow-ms\n");
    return 2;
  }
  options.slowMs = slowMs;
  options.sealReplies = !parser.isSet(plain);
  options.logRequests = !parser.isSet(quiet);
  options.chatBlockIntervalMs = qBound(0, parser.value(chatInterval).toInt(), 60000);
  if (!readTrickle(parser, &options)) {
    std::fprintf(stderr, "pellora-localservice: bad --trickle-job-ms\n");
    return 2;
  }

  if (!readPem(parser.value(serverKey), &options.serverPrivateKeyPem) ||
      !readPem(parser.value(appKey), &options.appPublicKeyPem)) {
    std::fprintf(stderr, "pellora-localservice: cannot read a key file\n");
    return 2;
  }
  options = localservice::withBuiltInKeys(std::move(options));
  if (const QString missing = localservice::missingKeys(options); !missing.isEmpty()) {
    std::fprintf(stderr, "pellora-localservice: %s\n", missing.toUtf8().constData());
    return 2;
  }

  localservice::LocalService service(options);
  if (!service.start(quint16(portNumber))) {
    std::fprintf(stderr, "pellora-localservice: cannot listen on port %d\n", portNumber);
    return 1;
  }
  std::printf("%s\n", service.baseUrl().toUtf8().constData());
  std::fflush(stdout);
  return app.exec();
}
