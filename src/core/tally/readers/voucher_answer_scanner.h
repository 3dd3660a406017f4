#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Checks that a voucher answer is well-formed XML and finds every element
// named VOUCHER in it, without building a document tree.
//
// A year of vouchers runs to hundreds of megabytes of XML, and a DOM of it
// takes several times that; so the answer is checked once here, as strictly
// as the XML parser would, and each voucher is then parsed on its own. The
// checks follow pugixml's: tag and attribute syntax, matching end tags,
// terminated comments, CDATA sections, processing instructions and document
// types, at least one element. Character references are not checked (the
// parser leaves unknown ones as they are).
//
// The answer can be checked whole (scan) or as it arrives (feed, finish):
// then complete vouchers come out in slices of about sliceBytes of XML, each
// with its own copy of their text, and only the part of the answer that is
// not yet sliced is held.
class VoucherAnswerScanner
{
public:
    struct Range
    {
        std::size_t begin = 0; // offset of the "<" of the start tag
        std::size_t end = 0;   // offset just after the end tag's ">"
    };

    struct Result
    {
        bool ok = false;
        std::string error;           // with the byte offset where it was found
        std::vector<Range> vouchers; // in the order of their start tags
    };

    // Vouchers of an answer read as it arrives, in the order of their start
    // tags; ranges are offsets into text, which starts at offset in the answer.
    struct Slice
    {
        std::string text;
        std::vector<Range> vouchers;
        std::size_t offset = 0;
    };

    static Result scan(std::string_view document);

    static constexpr std::size_t sliceBytes = std::size_t(1) << 20;

    explicit VoucherAnswerScanner(std::size_t bytesPerSlice = sliceBytes);
    ~VoucherAnswerScanner();
    VoucherAnswerScanner(const VoucherAnswerScanner&) = delete;
    VoucherAnswerScanner& operator=(const VoucherAnswerScanner&) = delete;

    // The next piece of the answer. False once the answer is known to be
    // broken (error() says why); later pieces are ignored.
    bool feed(std::string_view piece);
    // The answer has ended: the last vouchers are sliced, and an answer cut
    // short is broken.
    bool finish();
    // The slices made since the last call.
    std::vector<Slice> takeSlices();
    const std::string& error() const;
    // Vouchers found so far.
    std::size_t voucherCount() const;

private:
    class Scanner;
    std::unique_ptr<Scanner> _scanner;
};
