#include "generator/screendata/screen_tables.h"

#include <algorithm>
#include <cstring>

namespace vantor {

FieldTable::FieldTable() {
    for (int i = 0; i < kFieldPoolSize; ++i) {
        pool[std::size_t(i)] = std::int16_t(kFieldPoolSize - 1 - i);  // node 0 is taken first
        // No room is set aside for the node's texts: most fit in the string itself, and a longer
        // one keeps its room for the screens loaded after it.
    }
    rowHead.fill(kNoNode);
    byNumber.fill(kNoNode);
}

namespace {

void indexNumber(FieldTable& t, std::int16_t i) {
    std::uint16_t n = t.node[std::size_t(i)].number;
    if (n >= 1 && n <= kFieldPoolSize) t.byNumber[n] = i;
}

}  // namespace

std::int16_t newFieldNode(FieldTable& t, int row, int column) {
    if (t.free == 0 || row < 1 || row > kFieldRows) return kNoNode;
    std::int16_t i = t.pool[std::size_t(--t.free)];
    FieldNode& n = t.node[std::size_t(i)];
    // The new-node values; colours, picture function and database-file name come from the file.
    n.rowLink = t.rowHead[std::size_t(row)];
    t.rowHead[std::size_t(row)] = i;
    n.next = kNoNode;
    n.previous = t.last;
    if (t.last != kNoNode) t.node[std::size_t(t.last)].next = i;
    else t.first = i;
    t.last = i;
    n.displayOnly = 'N';
    n.row = std::uint8_t(row);
    n.column = std::uint8_t(column);
    n.number = t.counter++;
    indexNumber(t, i);
    n.type = 'S';
    n.decimals = 0;
    n.name.clear();
    n.length = 0;
    n.initial.clear();
    n.required = 'N';
    n.assocHelp.clear();
    n.formula.clear();
    n.user1.clear();
    n.user2.clear();
    n.user3.clear();
    n.validation = 1;
    // Ten blanks, as a node taken back from the last screen mostly holds already.
    if (n.listOrFile.size() != 10 || std::memcmp(n.listOrFile.data(), "          ", 10) != 0) n.listOrFile.assign(10, ' ');
    n.lowBound.clear();
    n.highBound.clear();
    return i;
}

std::int16_t findFieldNode(const FieldTable& t, int row, int column, std::int16_t* before) {
    if (before) *before = kNoNode;
    if (row < 1 || row > kFieldRows) return kNoNode;
    std::int16_t prev = kNoNode;
    // A chain can never be longer than the pool; the bound keeps a damaged chain from looping.
    int steps = 0;
    for (std::int16_t i = t.rowHead[std::size_t(row)]; i != kNoNode && steps <= kFieldPoolSize;
         i = t.node[std::size_t(i)].rowLink, ++steps) {
        if (t.node[std::size_t(i)].column == column) {
            if (before) *before = prev;
            return i;
        }
        prev = i;
    }
    return kNoNode;
}

void removeFieldNode(FieldTable& t, int row, int column) {
    std::int16_t before = kNoNode;
    std::int16_t i = findFieldNode(t, row, column, &before);
    if (i == kNoNode) return;
    FieldNode& n = t.node[std::size_t(i)];
    if (before == kNoNode) t.rowHead[std::size_t(row)] = n.rowLink;
    else t.node[std::size_t(before)].rowLink = n.rowLink;
    if (n.previous != kNoNode) t.node[std::size_t(n.previous)].next = n.next;
    else t.first = n.next;
    if (n.next != kNoNode) t.node[std::size_t(n.next)].previous = n.previous;
    else t.last = n.previous;
    std::uint16_t number = n.number;
    for (std::int16_t k = n.next; k != kNoNode; k = t.node[std::size_t(k)].next) {
        t.node[std::size_t(k)].number = number++;
        indexNumber(t, k);
    }
    if (number >= 1 && number <= kFieldPoolSize) t.byNumber[number] = kNoNode;  // the number freed at the end
    t.counter = number;
    n.rowLink = n.next = n.previous = kNoNode;
    t.pool[std::size_t(t.free++)] = i;
}

void freeScreenTables(FieldTable& t) {
    // Every node goes back at once: what taking them out one by one would leave, without
    // renumbering the rest of the table after each.
    for (std::int16_t i = t.first; i != kNoNode;) {
        FieldNode& n = t.node[std::size_t(i)];
        std::int16_t next = n.next;
        n.rowLink = n.next = n.previous = kNoNode;
        t.pool[std::size_t(t.free++)] = i;
        i = next;
    }
    t.rowHead.fill(kNoNode);
    t.byNumber.fill(kNoNode);
    t.counter = 1;
    t.first = t.last = kNoNode;
}

std::int16_t firstFieldNode(const FieldTable& t) { return t.first; }

std::int16_t fieldNodeNumbered(const FieldTable& t, int n) {
    return n >= 1 && n <= kFieldPoolSize ? t.byNumber[std::size_t(n)] : kNoNode;
}

void copyPicture(ScreenPicture& p, int row, int column, std::string_view text) {
    long at = long(row - 1) * 80 + (column - 1);
    // Only the part of the text that falls inside the image.
    const long size = long(p.cells.size());
    long from = at < 0 ? -at : 0;
    long to = std::min(long(text.size()), size - at);
    if (from < to) std::memcpy(p.cells.data() + (at + from), text.data() + from, std::size_t(to - from));
}

std::string pictureText(const ScreenPicture& p, int row, int column, int length) {
    std::string s;
    long at = long(row - 1) * 80 + (column - 1);
    for (int k = 0; k < length; ++k, ++at)
        if (at >= 0 && at < long(p.cells.size())) s.push_back(p.cells[std::size_t(at)]);
    return s;
}

}  // namespace vantor
