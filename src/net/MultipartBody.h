#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// A multipart/form-data body. Fields go out in the order they were added. A file field
// keeps its file open from the moment it is added and is streamed from disk when sent; its
// size is taken when it is added so Content-Length is exact before anything is sent.
class MultipartBody {
  public:
    // The boundary: eight hyphens and the local time as MMddyyHHmmsszzz.
    explicit MultipartBody(const QDateTime& madeAt = QDateTime::currentDateTime());
    ~MultipartBody();
    MultipartBody(const MultipartBody&) = delete;
    MultipartBody& operator=(const MultipartBody&) = delete;

    const QByteArray& boundary() const { return boundary_; }

    // name and value as they go on the wire (Windows-1252 bytes).
    void addText(const QByteArray& name, const QByteArray& value);
    // path is both the file read and the field's filename, exactly as given. Opens the file
    // for reading now (others may still read it); throws Failure when it can't be opened.
    void addFile(const QByteArray& name, const QString& path, const QByteArray& contentType);

    // The exact size of the whole body in bytes.
    quint64 size() const;

    // Writes the whole body through `out`, reading file fields from disk in pieces.
    // Throws Failure when a file can't be read to its recorded size.
    void writeTo(const std::function<void(const char*, std::size_t)>& out) const;

    // The body as one buffer: for tests and small bodies only.
    QByteArray toBytes() const;

  private:
    struct Part {
        QByteArray head;              // the part's lines up to and including the empty line
        QByteArray text;              // a text field's value
        std::unique_ptr<QFile> file;  // a file field's file, open for reading
        QString path;                 // a file field's path, for failure texts
        quint64 fileSize = 0;
    };
    QByteArray boundary_;
    std::vector<Part> parts_;
};
