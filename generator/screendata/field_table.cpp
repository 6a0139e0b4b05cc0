#include "generator/screendata/screen_tables.h"

namespace vantor {

FieldTable::FieldTable() {
    for (int i = 0; i < kFieldPoolSize; ++i) pool[std::size_t(i)] = std::int16_t(kFieldPoolSize - 1 - i);  // node 0 is taken first
    rowHead.fill(kNoNode);
    byNumber.fill(kNoNode);
}

void resetFieldNode(FieldNode& n) {
    // The new-node values; colours, picture function and database-file name come from the file.
    n.displayOnly = 'N';
    n.type = 'S';
    n.decimals = 0;
    n.name = {};
    n.length = 0;
    n.initial = {};
    n.required = 'N';
    n.assocHelp = {};
    n.formula = {};
    n.user1 = n.user2 = n.user3 = {};
    n.validation = 1;
    n.listOrFile = kBlankListName;
    n.lowBound = n.highBound = {};
}

std::int16_t newFieldNode(FieldTable& t, int row, int column) {
    const std::int16_t i = takeFieldNode(t, row, column);
    if (i != kNoNode) resetFieldNode(t.node[std::size_t(i)]);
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
        indexFieldNumber(t, k);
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

std::string pictureText(const ScreenPicture& p, int row, int column, int length) {
    std::string s;
    long at = long(row - 1) * 80 + (column - 1);
    for (int k = 0; k < length; ++k, ++at)
        if (at >= 0 && at < long(p.cells.size())) s.push_back(p.cells[std::size_t(at)]);
    return s;
}

}  // namespace vantor
