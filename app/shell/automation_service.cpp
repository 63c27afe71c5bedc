/*
 * Serves file and folder comparisons to other processes over D-Bus. Qt hands a call to
 * `handleMessage`, which checks the signature, decodes the file arguments with `input` and then
 * either passes the two locations to `m_open` and replies at once, or goes through `compareLater`,
 * which compares on `jobPool()` and replies from the worker. `m_running` is changed on the
 * service's thread alone and limits how many comparisons are accepted. An `Error` thrown on either
 * path becomes an error reply made by `failure`. Calls arrive once `registerOn` has put the object
 * on a connection.
 */
#include "app/shell/automation_service.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include "app/shell/app_router.h"
#include "app/shell/launch_request.h"
#include "core/text/file_operation_error.h"

namespace brindleaf {

namespace {

using ShortcutComparison::Input;

// The length goes along because a `string_view` need not end in a null.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// What a client sees when it asks for the interface; dispatch doesn't read it. The same signatures
// stand in `handleMessage`, and `input` reads the fields of `(says)` in that order, so a change to
// a method has to be made in all three.
const char* const kIntrospection = R"xml(  <interface name="org.brindleaf.Brindleaf.Automation">
    <method name="CompareFilesOrFolders">
      <arg name="first" type="(says)" direction="in"/>
      <arg name="second" type="(says)" direction="in"/>
      <arg name="result" type="s" direction="in"/>
      <arg name="ignoreWhitespace" type="b" direction="in"/>
      <arg name="ignoreCase" type="b" direction="in"/>
      <arg name="ignoreBlankLines" type="b" direction="in"/>
      <arg name="value" type="s" direction="out"/>
      <arg name="dialog" type="s" direction="out"/>
    </method>
    <method name="AreFilesTheSame">
      <arg name="first" type="(says)" direction="in"/>
      <arg name="second" type="(says)" direction="in"/>
      <arg name="ignoreWhitespace" type="b" direction="in"/>
      <arg name="same" type="b" direction="out"/>
    </method>
    <method name="OpenComparison">
      <arg name="first" type="(says)" direction="in"/>
      <arg name="second" type="(says)" direction="in"/>
    </method>
  </interface>
)xml";

// Throws `FileOperationError` for bytes over the limit, before they go anywhere.
Input input(const QVariant& argument) {
    // A struct argument arrives still encoded. The reads below must follow the order string,
    // bytes, string, which the signature check in `handleMessage` has made certain by now.
    const QDBusArgument structure = qvariant_cast<QDBusArgument>(argument);
    QString path, name;
    QByteArray bytes;
    structure.beginStructure();
    structure >> path >> bytes >> name;
    structure.endStructure();
    const auto size = static_cast<std::uint64_t>(bytes.size());
    // The limit holds for each input by itself, and a size equal to it passes: 16,777,216 bytes
    // are accepted, 16,777,217 are not.
    if (size > AutomationService::kMaximumInputBytes) {
        throw FileOperationError::fileTooLarge(ShortcutComparison::scratchFileName(name.toStdString()), size,
                                               AutomationService::kMaximumInputBytes);
    }
    Input result{.bytes = bytes.toStdString(), .name = name.toStdString()};
    // Without a path `file` stays unset, which marks an input given as bytes and a name.
    if (!path.isEmpty()) result.file = std::filesystem::path(path.toStdString());
    return result;
}

// Builds the reply without sending it, so that the worker in `compareLater` can remove its scratch
// copies first.
QDBusMessage failure(const QDBusMessage& message, const std::string& text) {
    return message.createErrorReply(q(AutomationService::kFailedError), QString::fromStdString(text));
}

}  // namespace

AutomationService::AutomationService(Open open, QObject* parent) : QDBusVirtualObject(parent), m_open(std::move(open)) {
    // An empty function means the default, the router. The tests pass one that records the
    // locations, so no window is needed.
    if (!m_open) {
        m_open = [](std::filesystem::path first, std::filesystem::path second) {
            AppRouter::shared().open(LaunchRequest::items({std::move(first), std::move(second)}));
        };
    }
}

// Doesn't wait for comparisons in the pool. The watchers go as children of the service, while the
// work holds its own message, connection and inputs and can still reply.
AutomationService::~AutomationService() = default;

// The object comes first, so that a caller who finds the name also finds the object behind it. If
// the name can't be had, the object stays registered and the result is false.
bool AutomationService::registerOn(QDBusConnection connection, bool claimName) {
    if (!connection.registerVirtualObject(q(kObjectPath), this)) return false;
    return !claimName || connection.registerService(q(kServiceName));
}

QThreadPool& AutomationService::jobPool() {
    // Held by a pointer that is not deleted, so no pool destructor runs at exit; that destructor
    // would wait for comparisons still under way.
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool();
        made->setMaxThreadCount(kConcurrentJobs);
        return made;
    }();
    return *pool;
}

void AutomationService::start() {
    // Later calls return at once, also when the first found no session bus: the service then
    // exists unregistered.
    static AutomationService* service = nullptr;
    if (service) return;
    service = new AutomationService();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) service->registerOn(bus, /*claimName=*/true);
}

QString AutomationService::introspect(const QString&) const {
    return QString::fromUtf8(kIntrospection);
}

// True means that a reply was sent or will follow from the pool; false leaves the message to Qt.
bool AutomationService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    // D-Bus lets a caller leave the interface out, so an empty one is taken as this one.
    if (!message.interface().isEmpty() && message.interface() != q(kInterface)) return false;
    const QString member = message.member();
    const QString signature = message.signature();
    const QVariantList arguments = message.arguments();
    auto wrongArguments = [&] {
        connection.send(message.createErrorReply(QDBusError::InvalidArgs,
                                                 QStringLiteral("Wrong arguments for %1: %2").arg(member, signature)));
        return true;
    };

    // Checked before the arguments are decoded, so a busy service spends no copying on a call it
    // refuses. With eight accepted, two running and six waiting, the ninth is answered here.
    // `OpenComparison` takes no job and isn't limited.
    const bool compares =
        member == QLatin1String("CompareFilesOrFolders") || member == QLatin1String("AreFilesTheSame");
    if (compares && m_running >= kMaximumJobs) {
        connection.send(failure(message, "Brindleaf is busy with other comparisons. Try again when they are done."));
        return true;
    }
    try {
        if (member == QLatin1String("CompareFilesOrFolders")) {
            if (signature != QLatin1String("(says)(says)sbbb")) return wrongArguments();
            std::optional<ShortcutResultKind> kind =
                ShortcutResultKinds::fromRawValue(arguments[2].toString().toStdString());
            if (!kind) {
                connection.send(
                    failure(message, "“" + arguments[2].toString().toStdString() +
                                         "” isn't a result kind. Use “summary”, “differences” or “patch”."));
                return true;
            }
            // An input over the limit throws while the arguments are being made, before
            // `compareLater` has counted the job or delayed the reply, and the handler below
            // answers.
            compareLater(
                message, connection, input(arguments[0]), input(arguments[1]),
                ShortcutComparison::options(arguments[3].toBool(), arguments[4].toBool(), arguments[5].toBool()), *kind,
                /*sameOnly=*/false);
            return true;
        }
        if (member == QLatin1String("AreFilesTheSame")) {
            if (signature != QLatin1String("(says)(says)b")) return wrongArguments();
            // `isSame` is all that is sent back here, so the kind is simply the summary.
            compareLater(message, connection, input(arguments[0]), input(arguments[1]),
                         ShortcutComparison::options(arguments[2].toBool(), /*ignoreCase=*/false,
                                                     /*ignoreBlankLines=*/false),
                         ShortcutResultKind::summary, /*sameOnly=*/true);
            return true;
        }
        if (member == QLatin1String("OpenComparison")) {
            if (signature != QLatin1String("(says)(says)")) return wrongArguments();
            // Both inputs are decoded before the first copy is written: if the second is too
            // large, the call fails with nothing on disk.
            const Input firstInput = input(arguments[0]);
            const Input secondInput = input(arguments[1]);
            ShortcutComparison::ScratchCopies copies;
            std::filesystem::path first = ShortcutComparison::location(firstInput, copies);
            std::filesystem::path second = ShortcutComparison::location(secondInput, copies);
            // The window may edit and save the copies: they stay, and age out unchanged only.
            copies.keep();
            m_open(std::move(first), std::move(second));
            connection.send(message.createReply());
            return true;
        }
    } catch (const Error& error) {
        connection.send(failure(message, error.description()));
        return true;
    }
    connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No method %1").arg(member)));
    return true;
}

void AutomationService::compareLater(const QDBusMessage& message, const QDBusConnection& connection, Input first,
                                     Input second, DiffOptions options, ShortcutResultKind kind, bool sameOnly) {
    // Tells Qt D-Bus not to make a reply of its own when `handleMessage` returns.
    message.setDelayedReply(true);
    ++m_running;
    auto* watcher = new QFutureWatcher<void>(this);
    // Connected before the future is set, so that a very short job can't finish unnoticed and
    // leave the count too high. With the service as context, the count goes down on its thread and
    // needs no lock.
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher] {
        --m_running;
        watcher->deleteLater();
    });
    // The work owns copies of everything it needs and answers from its own thread, so that it ends
    // well also when the service goes first.
    watcher->setFuture(
        QtConcurrent::run(&jobPool(), [message, connection, first = std::move(first), second = std::move(second),
                                       options = std::move(options), kind, sameOnly] {
            ShortcutComparison::ScratchCopies copies;  // removed when this action ends
            QDBusMessage reply;
            // Caught here and not left to the future, which nobody asks for a result: an `Error`
            // that got away would leave the caller without an answer.
            try {
                std::filesystem::path left = ShortcutComparison::location(first, copies);
                std::filesystem::path right = ShortcutComparison::location(second, copies);
                ShortcutComparison::Answer answer = ShortcutComparison::compare(left, right, options, kind);
                reply = sameOnly ? message.createReply(QVariant(answer.isSame))
                                 : message.createReply(QVariantList{QString::fromStdString(answer.resultText),
                                                                    QString::fromStdString(answer.summarySentence)});
            } catch (const Error& error) {
                reply = failure(message, error.description());
            }
            copies.removeAll();  // before answering, so that the caller never finds them
            // The caller may have its answer before the `finished` signal is delivered, so
            // `runningCount()` can still include this job for a moment.
            QDBusConnection(connection).send(reply);
        }));
}

}  // namespace brindleaf
