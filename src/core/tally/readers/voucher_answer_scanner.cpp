#include "core/tally/readers/voucher_answer_scanner.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <utility>

namespace {

// Name characters as pugixml reads them: bytes of multi-byte UTF-8
// sequences count as letters.
constexpr std::array<unsigned char, 256> makeTable(bool start)
{
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const bool letter =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80 || c == '_' || c == ':';
        const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
        table[std::size_t(c)] = (letter || (!start && other)) ? 1 : 0;
    }
    return table;
}

constexpr std::array<unsigned char, 256> nameStart = makeTable(true);
constexpr std::array<unsigned char, 256> nameChar = makeTable(false);

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A markup construct cut short by the end of what has arrived is waited
// for, up to this size; a longer one is broken whatever follows.
constexpr std::size_t longestPendingMarkup = std::size_t(16) << 20;

struct Open
{
    std::size_t nameAt; // into the names kept for the open elements
    std::size_t nameLength;
    std::ptrdiff_t voucher; // number of the voucher it opens, or -1
};

struct Pending
{
    VoucherAnswerScanner::Range range; // offsets in the answer
    bool closed = false;
};

} // namespace

class VoucherAnswerScanner::Scanner
{
public:
    // bytesPerSlice 0: the whole answer is kept and no slices are made.
    explicit Scanner(std::size_t bytesPerSlice) : _sliceBytes(bytesPerSlice) {}

    bool feed(std::string_view piece)
    {
        if (_broken)
            return false;
        _window.append(piece);
        return _run(false);
    }

    bool finish()
    {
        if (_broken)
            return false;
        if (!_run(true))
            return false;
        if (!_stack.empty()) {
            const Open& open = _stack.back();
            return _fail(("Start-end tags mismatch: <" + _names.substr(open.nameAt, open.nameLength) +
                          "> is not closed")
                             .c_str(),
                         _window.size());
        }
        if (!_sawElement)
            return _fail("No document element found", _window.size());
        if (_sliceBytes > 0)
            _slice(true);
        return true;
    }

    std::vector<Slice> takeSlices() { return std::exchange(_slices, {}); }
    std::vector<Range> takeRanges() { return std::exchange(_ready, {}); }
    const std::string& error() const { return _errorText; }
    std::size_t voucherCount() const { return _voucherCount; }
    std::string_view window() const { return _window; }

private:
    bool _run(bool final)
    {
        _text = _window;
        _final = final;
        if (!_bomChecked) {
            if (_text.size() < 3 && !final)
                return true;
            // A UTF-8 byte order mark is not part of the document.
            if (_text.substr(0, 3) == "\xEF\xBB\xBF")
                _pos = 3;
            _bomChecked = true;
        }
        while (_pos < _text.size()) {
            const void* found = std::memchr(_text.data() + _pos, '<', _text.size() - _pos);
            if (!found) {
                _pos = _text.size();
                break;
            }
            std::size_t pos = std::size_t(static_cast<const char*>(found) - _text.data());
            const std::size_t at = pos;
            if (_markup(pos)) {
                _pos = pos;
                continue;
            }
            // Cut short by the end of what came so far: wait for more.
            if (!final && _text.size() - at <= longestPendingMarkup) {
                _pos = at;
                _error = nullptr;
                break;
            }
            return _fail(_error, _at);
        }
        _collectReady();
        if (_sliceBytes > 0) {
            _slice(false);
            _compact();
        }
        return true;
    }

    bool _fail(const char* message, std::size_t at)
    {
        _broken = true;
        _errorText = std::string(message) + " at offset " + std::to_string(_base + at);
        _ready.clear();
        _slices.clear();
        return false;
    }

    // A markup function's verdict; _run decides whether it is final.
    bool _reject(const char* message, std::size_t at)
    {
        _error = message;
        _at = at;
        return false;
    }

    // Vouchers whose end tags came, in the order of their start tags.
    void _collectReady()
    {
        while (!_pending.empty() && _pending.front().closed) {
            _ready.push_back(_pending.front().range);
            _pending.pop_front();
            ++_firstPending;
        }
    }

    void _slice(bool all)
    {
        while (!_ready.empty()) {
            std::size_t count = 0;
            std::size_t bytes = 0;
            while (count < _ready.size() && bytes < _sliceBytes) {
                bytes += _ready[count].end - _ready[count].begin;
                ++count;
            }
            if (bytes < _sliceBytes && !all)
                return;
            Slice slice;
            slice.offset = _ready.front().begin;
            std::size_t last = slice.offset;
            for (std::size_t i = 0; i < count; ++i)
                last = std::max(last, _ready[i].end);
            slice.text.assign(_window, slice.offset - _base, last - slice.offset);
            slice.vouchers.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
                slice.vouchers.push_back({_ready[i].begin - slice.offset, _ready[i].end - slice.offset});
            _ready.erase(_ready.begin(), _ready.begin() + std::ptrdiff_t(count));
            _slices.push_back(std::move(slice));
        }
    }

    // Drops the part of the window that nothing refers to any more.
    void _compact()
    {
        std::size_t keep = _base + _pos;
        if (!_pending.empty())
            keep = std::min(keep, _pending.front().range.begin);
        if (!_ready.empty())
            keep = std::min(keep, _ready.front().begin);
        const std::size_t drop = keep - _base;
        // Only once the dead part is at least half the window: pieces come
        // a few kilobytes at a time, and moving the live part for each would
        // copy the answer many times over.
        if (drop == 0 || drop < _window.size() / 2)
            return;
        _window.erase(0, drop);
        _base += drop;
        _pos -= drop;
        _text = _window;
    }

    char _peek(std::size_t pos) const { return pos < _text.size() ? _text[pos] : '\0'; }

    // Skips to just after terminator; false when it never comes.
    bool _skipPast(std::size_t& pos, std::string_view terminator) const
    {
        const std::size_t found = _text.find(terminator, pos);
        if (found == std::string_view::npos)
            return false;
        pos = found + terminator.size();
        return true;
    }

    std::size_t _name(std::size_t pos) const
    {
        if (pos >= _text.size() || !nameStart[static_cast<unsigned char>(_text[pos])])
            return pos;
        ++pos;
        while (pos < _text.size() && nameChar[static_cast<unsigned char>(_text[pos])])
            ++pos;
        return pos;
    }

    std::size_t _spaces(std::size_t pos) const
    {
        while (pos < _text.size() && isSpace(_text[pos]))
            ++pos;
        return pos;
    }

    // pos is at a "<"; on success pos is just after the markup.
    bool _markup(std::size_t& pos)
    {
        const std::size_t at = pos;
        const char next = _peek(pos + 1);
        if (next == '?') {
            pos += 2;
            if (!_skipPast(pos, "?>"))
                return _reject("Error parsing document declaration/processing instruction", at);
            return true;
        }
        if (next == '!')
            return _declaration(pos);
        if (next == '/')
            return _endTag(pos);
        if (nameStart[static_cast<unsigned char>(next)])
            return _startTag(pos);
        return _reject("Unrecognized tag", at);
    }

    bool _declaration(std::size_t& pos)
    {
        const std::size_t at = pos;
        const std::string_view rest = _text.substr(pos);
        if (rest.starts_with("<!--")) {
            pos += 4;
            if (!_skipPast(pos, "-->"))
                return _reject("Error parsing comment", at);
            return true;
        }
        if (rest.starts_with("<![CDATA[")) {
            pos += 9;
            if (_stack.empty() || !_skipPast(pos, "]]>"))
                return _reject("Error parsing CDATA section", at);
            return true;
        }
        if (rest.starts_with("<!DOCTYPE")) {
            if (!_stack.empty())
                return _reject("Error parsing document type declaration", at);
            return _doctype(pos);
        }
        return _reject("Unrecognized tag", at);
    }

    // The internal subset may hold nested markup and quoted texts; only
    // their ends matter here.
    bool _doctype(std::size_t& pos)
    {
        const std::size_t at = pos;
        int depth = 0;
        pos += 9;
        while (pos < _text.size()) {
            const char c = _text[pos];
            if (c == '"' || c == '\'') {
                const std::size_t close = _text.find(c, pos + 1);
                if (close == std::string_view::npos)
                    break;
                pos = close + 1;
                continue;
            }
            if (c == '<' && _text.substr(pos).starts_with("<!--")) {
                pos += 4;
                if (!_skipPast(pos, "-->"))
                    break;
                continue;
            }
            if (c == '[' || c == '<')
                ++depth;
            else if (c == ']' || (c == '>' && depth > 0))
                --depth;
            else if (c == '>') {
                ++pos;
                return true;
            }
            ++pos;
        }
        return _reject("Error parsing document type declaration", at);
    }

    bool _startTag(std::size_t& pos)
    {
        const std::size_t at = pos;
        const std::size_t nameEnd = _name(pos + 1);
        const std::string_view name = _text.substr(pos + 1, nameEnd - pos - 1);
        pos = nameEnd;
        for (;;) {
            const std::size_t afterSpace = _spaces(pos);
            const bool spaced = afterSpace > pos;
            pos = afterSpace;
            const char c = _peek(pos);
            if (c == '>') {
                ++pos;
                _open(name, at);
                return true;
            }
            if (c == '/') {
                if (_peek(pos + 1) != '>')
                    return _reject("Error parsing start element tag", at);
                pos += 2;
                _open(name, at);
                _close(pos);
                return true;
            }
            if (!spaced || !nameStart[static_cast<unsigned char>(c)])
                return _reject("Error parsing start element tag", at);
            pos = _spaces(_name(pos));
            if (_peek(pos) != '=')
                return _reject("Error parsing attribute", at);
            pos = _spaces(pos + 1);
            const char quote = _peek(pos);
            if (quote != '"' && quote != '\'')
                return _reject("Error parsing attribute", at);
            const std::size_t close = _text.find(quote, pos + 1);
            if (close == std::string_view::npos)
                return _reject("Error parsing attribute", at);
            pos = close + 1;
        }
    }

    bool _endTag(std::size_t& pos)
    {
        const std::size_t at = pos;
        const std::size_t nameEnd = _name(pos + 2);
        const std::string_view name = _text.substr(pos + 2, nameEnd - pos - 2);
        if (_stack.empty() || name.empty() ||
            std::string_view(_names).substr(_stack.back().nameAt, _stack.back().nameLength) != name)
            return _reject("Start-end tags mismatch", at);
        pos = _spaces(nameEnd);
        if (_peek(pos) != '>')
            return _reject("Error parsing end element tag", at);
        ++pos;
        _close(pos);
        return true;
    }

    void _open(std::string_view name, std::size_t at)
    {
        _sawElement = true;
        std::ptrdiff_t voucher = -1;
        if (name == "VOUCHER") {
            voucher = std::ptrdiff_t(_voucherCount++);
            _pending.push_back({{_base + at, _base + at}, false});
        }
        _stack.push_back({_names.size(), name.size(), voucher});
        _names.append(name);
    }

    void _close(std::size_t end)
    {
        const Open& open = _stack.back();
        if (open.voucher >= 0) {
            Pending& pending = _pending[std::size_t(open.voucher) - _firstPending];
            pending.range.end = _base + end;
            pending.closed = true;
        }
        _names.resize(open.nameAt);
        _stack.pop_back();
    }

    std::size_t _sliceBytes;
    std::string _window;    // the answer from _base on
    std::size_t _base = 0;  // offset of the window in the answer
    std::size_t _pos = 0;   // where scanning goes on, in the window
    std::string_view _text; // the window while a markup is read
    bool _final = false;
    bool _bomChecked = false;
    std::vector<Open> _stack;
    std::string _names;
    std::deque<Pending> _pending; // from the first voucher not yet closed
    std::size_t _firstPending = 0;
    std::size_t _voucherCount = 0;
    std::vector<Range> _ready;
    std::vector<Slice> _slices;
    bool _sawElement = false;
    bool _broken = false;
    const char* _error = nullptr;
    std::size_t _at = 0;
    std::string _errorText;
};

VoucherAnswerScanner::Result VoucherAnswerScanner::scan(std::string_view document)
{
    Scanner scanner(0);
    Result result;
    if (!scanner.feed(document) || !scanner.finish()) {
        result.error = scanner.error();
        return result;
    }
    result.ok = true;
    result.vouchers = scanner.takeRanges();
    return result;
}

VoucherAnswerScanner::VoucherAnswerScanner(std::size_t bytesPerSlice)
    : _scanner(std::make_unique<Scanner>(bytesPerSlice))
{
}

VoucherAnswerScanner::~VoucherAnswerScanner() = default;

bool VoucherAnswerScanner::feed(std::string_view piece)
{
    return _scanner->feed(piece);
}

bool VoucherAnswerScanner::finish()
{
    return _scanner->finish();
}

std::vector<VoucherAnswerScanner::Slice> VoucherAnswerScanner::takeSlices()
{
    return _scanner->takeSlices();
}

const std::string& VoucherAnswerScanner::error() const
{
    return _scanner->error();
}

std::size_t VoucherAnswerScanner::voucherCount() const
{
    return _scanner->voucherCount();
}
