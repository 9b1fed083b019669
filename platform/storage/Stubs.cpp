#include "platform/storage/CompoundFile.h"
#include "platform/storage/MemoryFileIo.h"
#include "platform/storage/MemoryStream.h"
#include "platform/storage/StorageStream.h"

namespace orbica::storage {
namespace detail { class CompoundFileState {}; }
namespace {
Error NotYet() { return Error(ErrorCode::Unsupported, "not built yet"); }
template <typename T> T Fail(Error* e, T v) { if (e) *e = NotYet(); return v; }
}
Error ByteStream::readExactly(void*, size_t) { return NotYet(); }
Error ByteStream::readToEnd(std::string&, uint64_t) { return NotYet(); }
Error MemoryStream::read(void*, size_t, size_t*) { return NotYet(); }
Error MemoryStream::write(const void*, size_t) { return NotYet(); }
Error MemoryStream::seek(int64_t, SeekOrigin, uint64_t*) { return NotYet(); }
Error MemoryStream::setSize(uint64_t) { return NotYet(); }
std::string MemoryStream::takeBytes() { return {}; }
Error MemoryFileIo::readAt(uint64_t, void*, size_t, size_t*) { return NotYet(); }
Error MemoryFileIo::writeAt(uint64_t, const void*, size_t) { return NotYet(); }
Error MemoryFileIo::sync() { return NotYet(); }
Error MemoryFileIo::resize(uint64_t) { return NotYet(); }
Error OpenPosixFileIo(const std::string&, bool, std::unique_ptr<FileIo>&) { return NotYet(); }
Error CreatePosixFileIo(const std::string&, std::unique_ptr<FileIo>&) { return NotYet(); }
CompoundFile::CompoundFile(std::shared_ptr<detail::CompoundFileState> s) : m_state(std::move(s)) {}
CompoundFile::~CompoundFile() = default;
std::unique_ptr<CompoundFile> CompoundFile::Create(const std::string&, Error* e) { return Fail(e, std::unique_ptr<CompoundFile>()); }
std::unique_ptr<CompoundFile> CompoundFile::Open(const std::string&, OpenMode, Error* e) { return Fail(e, std::unique_ptr<CompoundFile>()); }
std::unique_ptr<CompoundFile> CompoundFile::CreateOn(std::unique_ptr<FileIo>, Error* e) { return Fail(e, std::unique_ptr<CompoundFile>()); }
std::unique_ptr<CompoundFile> CompoundFile::OpenOn(std::unique_ptr<FileIo>, OpenMode, Error* e) { return Fail(e, std::unique_ptr<CompoundFile>()); }
Storage CompoundFile::root() const { return {}; }
bool CompoundFile::readOnly() const { return true; }
int CompoundFile::version() const { return 3; }
Error CompoundFile::commit() { return NotYet(); }
void CompoundFile::close() {}
std::string Storage::name() const { return {}; }
Error Storage::list(std::vector<ElementInfo>&) const { return NotYet(); }
Error Storage::stat(const std::string&, ElementInfo&) const { return NotYet(); }
bool Storage::hasElement(const std::string&) const { return false; }
std::unique_ptr<StorageStream> Storage::openStream(const std::string&, OpenMode, Error* e) const { return Fail(e, std::unique_ptr<StorageStream>()); }
std::unique_ptr<StorageStream> Storage::createStream(const std::string&, Error* e) { return Fail(e, std::unique_ptr<StorageStream>()); }
Storage Storage::openStorage(const std::string&, Error* e) const { return Fail(e, Storage()); }
Storage Storage::createStorage(const std::string&, Error* e) { return Fail(e, Storage()); }
Error Storage::destroyElement(const std::string&) { return NotYet(); }
Error Storage::renameElement(const std::string&, const std::string&) { return NotYet(); }
Error Storage::copyElementTo(const std::string&, Storage&, const std::string&) const { return NotYet(); }
Error StorageStream::read(void*, size_t, size_t*) { return NotYet(); }
Error StorageStream::write(const void*, size_t) { return NotYet(); }
Error StorageStream::seek(int64_t, SeekOrigin, uint64_t*) { return NotYet(); }
uint64_t StorageStream::tell() const { return 0; }
uint64_t StorageStream::size() const { return 0; }
Error StorageStream::setSize(uint64_t) { return NotYet(); }
std::string StorageStream::name() const { return {}; }
Error StorageStream::readAt(uint64_t, void*, size_t, size_t*) const { return NotYet(); }
}
