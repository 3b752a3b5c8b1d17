// libgcab (and with it GLib) comes before any Qt header: GLib names a member "signals", which
// Qt defines as a keyword.
#include <libgcab.h>

#include <QFile>
#include <QSaveFile>
#include <memory>

#include "exchange/core/Cabinet.h"
#include "exchange/core/ExchangeError.h"

namespace quarnel {

namespace {

// Unref is the deleter for GRef and skips null, so a GRef whose constructor call returned nothing
// can still be destroyed.
struct Unref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
// GRef holds one GObject reference and drops it on scope exit, including when fail() throws
// partway through a function.
template <typename T>
using GRef = std::unique_ptr<T, Unref>;

// ErrorHolder frees the GError when it goes out of scope, after fail() has copied its message into
// the exception. One holder is reused across calls: it is only filled by a failing call, and
// fail() then throws.
struct ErrorHolder {
  GError* error = nullptr;
  ~ErrorHolder() {
    if (error) g_error_free(error);
  }
  // The fallback covers a call that reports failure without setting an error.
  QString text() const {
    return error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
  }
};

// Builds "what path: message", for example "Not a readable cabinet /tmp/a.cab: <GError message>".
[[noreturn]] void fail(const QString& what, const QString& path, const ErrorHolder& e) {
  throw ExchangeError(QStringLiteral("%1 %2: %3").arg(what, path, e.text()));
}

// Opens the path through GIO in the local 8-bit file-name encoding, then parses the cabinet from
// the stream. It throws ExchangeError if either step fails, so a returned cabinet is always
// loaded.
GRef<GCabCabinet> loadCabinet(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  GRef<GFile> file(g_file_new_for_path(native.constData()));
  ErrorHolder e;
  GRef<GFileInputStream> in(g_file_read(file.get(), nullptr, &e.error));
  if (!in) fail(QStringLiteral("Cannot open the cabinet"), path, e);
  GRef<GCabCabinet> cab(gcab_cabinet_new());
  if (!gcab_cabinet_load(cab.get(), G_INPUT_STREAM(in.get()), nullptr, &e.error))
    fail(QStringLiteral("Not a readable cabinet"), path, e);
  return cab;
}

// Every member of every folder of a loaded cabinet, in order.
std::vector<GCabFile*> membersOf(GCabCabinet* cab) {
  // No reference is taken on the GCabFile pointers, so they stay usable only while cab lives.
  // g_slist_free releases only the list nodes.
  std::vector<GCabFile*> out;
  GPtrArray* folders = gcab_cabinet_get_folders(cab);
  for (guint i = 0; folders && i < folders->len; ++i) {
    GSList* files = gcab_folder_get_files(GCAB_FOLDER(g_ptr_array_index(folders, i)));
    for (GSList* f = files; f; f = f->next) out.push_back(GCAB_FILE(f->data));
    g_slist_free(files);
  }
  return out;
}

}  // namespace

// Every member goes into one MS-ZIP folder, in the order given.
void writeCabinet(const QString& path, const std::vector<CabinetMember>& members) {
  ErrorHolder e;
  GRef<GCabCabinet> cab(gcab_cabinet_new());
  GRef<GCabFolder> folder(gcab_folder_new(GCAB_COMPRESSION_MSZIP));
  for (const CabinetMember& m : members) {
    // g_bytes_new copies the content, so the member's QByteArray need not outlive this call.
    GBytes* bytes = g_bytes_new(m.second.constData(), static_cast<gsize>(m.second.size()));
    GRef<GCabFile> file(gcab_file_new_with_bytes(m.first.toUtf8().constData(), bytes));
    g_bytes_unref(bytes);
    if (!gcab_folder_add_file(folder.get(), file.get(), FALSE, nullptr, &e.error))
      fail(QStringLiteral("Cannot add %1 to the cabinet").arg(m.first), path, e);
  }
  if (!gcab_cabinet_add_folder(cab.get(), folder.get(), &e.error))
    fail(QStringLiteral("Cannot build the cabinet"), path, e);

  // The cabinet is built in memory and then saved through a temporary file.
  GRef<GOutputStream> out(g_memory_output_stream_new_resizable());
  // Short-circuit order matters: the stream is closed only after a successful write, and both
  // steps report through the same holder.
  if (!gcab_cabinet_write_simple(cab.get(), out.get(), nullptr, nullptr, nullptr, &e.error) ||
      !g_output_stream_close(out.get(), nullptr, &e.error))
    fail(QStringLiteral("Cannot write the cabinet"), path, e);
  GMemoryOutputStream* mem = G_MEMORY_OUTPUT_STREAM(out.get());
  // The bytes are copied out before `out` releases the memory stream.
  const QByteArray data(static_cast<const char*>(g_memory_output_stream_get_data(mem)),
                        static_cast<qsizetype>(g_memory_output_stream_get_data_size(mem)));
  // QSaveFile writes to a temporary file and replaces `path` only on commit, so a failure leaves
  // any existing file untouched.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
    throw ExchangeError(
        QStringLiteral("Cannot write the cabinet %1: %2").arg(path, f.errorString()));
}

QStringList cabinetMembers(const QString& path) {
  GRef<GCabCabinet> cab = loadCabinet(path);
  QStringList names;
  // Names come out in folder and member order, and duplicates are kept.
  for (GCabFile* f : membersOf(cab.get())) names << QString::fromUtf8(gcab_file_get_name(f));
  return names;
}

QByteArray readSingleCabinetMember(const QString& path, const QString& name, qint64 maxSize) {
  GRef<GCabCabinet> cab = loadCabinet(path);
  const std::vector<GCabFile*> members = membersOf(cab.get());
  if (members.size() != 1)
    throw ExchangeError(
        QStringLiteral("The cabinet %1 holds %2 files, not one").arg(path).arg(members.size()));
  GCabFile* member = members.front();
  const QString stored = QString::fromUtf8(gcab_file_get_name(member));
  if (stored != name)
    throw ExchangeError(
        QStringLiteral("The cabinet %1 holds \"%2\", not \"%3\"").arg(path, stored, name));
  // The declared size is checked before anything is decompressed. With the default maxSize of 1 <<
  // 30 (1073741824), a member declaring 1073741825 bytes is refused.
  if (static_cast<qint64>(gcab_file_get_size(member)) > maxSize)
    throw ExchangeError(QStringLiteral("The file in the cabinet %1 is too large").arg(path));
  // Without a folder the content is extracted into memory only.
  ErrorHolder e;
  if (!gcab_cabinet_extract(cab.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &e.error))
    fail(QStringLiteral("Cannot extract the cabinet"), path, e);
  GBytes* bytes = gcab_file_get_bytes(member);
  if (!bytes) throw ExchangeError(QStringLiteral("Cannot extract the cabinet %1").arg(path));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  // The content is copied into the QByteArray, so the result outlives the cabinet released on
  // return.
  return QByteArray(data, static_cast<qsizetype>(size));
}

}  // namespace quarnel
