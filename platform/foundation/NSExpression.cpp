/*
 * Reads an arithmetic format into a tree of nodes and computes the tree on request. The parser has
 * one method for each level of precedence, from additive down to number, and each calls the next
 * tighter one for its operands. A null node means failure and is passed up through every level, so
 * a single bad operand refuses the whole format. Parsing happens once, in expressionWithFormat;
 * each evaluation walks the finished tree again.
 */
#include "foundation/NSExpression.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "foundation/ASCII.h"
#include "foundation/SystemLog.h"

namespace foundation {

struct NSExpression::Node {
    char op = 0;  // 0 for a number; '+', '-', '*', '/', '^' (power), 'n' (negation)
    double number = 0;
    // A number uses neither child and a negation only the left one.
    std::shared_ptr<const Node> left, right;
};

namespace {

using Node = NSExpression::Node;
using NodePointer = std::shared_ptr<const Node>;

// Nesting deeper than this is refused, so a hostile format cannot exhaust the stack.
constexpr int kMaxDepth = 200;
// Longer chains of operators are refused too: evaluation walks the tree recursively.
constexpr std::size_t kMaxNodes = 10000;

// Serves a single parse, since the position and the node count are not reset. It refers to the
// caller's text, which must outlive it; the finished tree does not.
class Parser {
public:
    explicit Parser(const std::string& text) : text_(text) {}

    NodePointer parse() {
        NodePointer root = additive(0);
        skipSpaces();
        // Text left over is a failure, so "1 2" is refused instead of being read as 1.
        return root && at_ == text_.size() ? root : nullptr;
    }

private:
    void skipSpaces() {
        while (at_ < text_.size() && isXMLSpace(text_[at_])) ++at_;
    }
    // Skips spaces even when the token doesn't match, and moves past the token only when it does.
    bool take(const char* token) {
        skipSpaces();
        const std::size_t length = std::char_traits<char>::length(token);
        if (text_.compare(at_, length, token) != 0) return false;
        at_ += length;
        return true;
    }
    NodePointer binary(char op, NodePointer left, NodePointer right) {
        // The single place where a failed operand stops a two-sided operation. Numbers and
        // negations count towards the same limit, so "1+1" uses three nodes.
        if (!left || !right || ++nodes_ > kMaxNodes) return nullptr;
        auto node = std::make_shared<Node>();
        node->op = op;
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    NodePointer additive(int depth) {
        NodePointer left = multiplicative(depth);
        // Looping groups from the left: "7-2-1" becomes (7-2)-1, which is 4. The depth stays the
        // same here, so it is the node limit that bounds a long chain.
        while (left) {
            if (take("+")) {
                left = binary('+', left, multiplicative(depth));
            } else if (take("-")) {
                left = binary('-', left, multiplicative(depth));
            } else {
                break;
            }
        }
        return left;
    }
    NodePointer multiplicative(int depth) {
        // power consumes any "**" before this level looks for "*", so "2**3" is not split into two
        // multiplications.
        NodePointer left = power(depth);
        while (left) {
            skipSpaces();
            if (text_.compare(at_, 2, "**") == 0) break;
            if (take("*")) {
                left = binary('*', left, power(depth));
            } else if (take("/")) {
                left = binary('/', left, power(depth));
            } else {
                break;
            }
        }
        return left;
    }
    NodePointer power(int depth) {
        NodePointer base = unary(depth);
        if (base && take("**")) {
            if (depth >= kMaxDepth) return nullptr;
            // Recursing for the right side groups from the right: "2**3**2" is 2**9, or 512. The
            // base comes from unary, so a sign binds tighter than the power and "-2**2" is 4.
            return binary('^', base, power(depth + 1));
        }
        return base;
    }
    NodePointer unary(int depth) {
        if (depth >= kMaxDepth) return nullptr;
        if (take("-")) {
            NodePointer operand = unary(depth + 1);
            if (!operand || ++nodes_ > kMaxNodes) return nullptr;
            auto node = std::make_shared<Node>();
            node->op = 'n';
            node->left = std::move(operand);
            return node;
        }
        // A plus adds no node but still uses up depth, so a long row of signs is bounded too.
        if (take("+")) return unary(depth + 1);
        return primary(depth);
    }
    NodePointer primary(int depth) {
        if (take("(")) {
            if (depth >= kMaxDepth) return nullptr;
            NodePointer inner = additive(depth + 1);
            return inner && take(")") ? inner : nullptr;
        }
        return number();
    }
    NodePointer number() {
        skipSpaces();
        const std::size_t start = at_;
        auto digits = [&] {
            const std::size_t from = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
            return at_ > from;
        };
        bool whole = digits();
        bool fraction = false;
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            fraction = digits();
        }
        // One side of the point is enough: "5." and ".5" are numbers, "." is not.
        if ((!whole && !fraction) || ++nodes_ > kMaxNodes) return nullptr;
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            const std::size_t mark = at_++;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
            // An "e" without digits is given back, so "2e" reads as 2 and the leftover letter
            // makes parse refuse the format.
            if (!digits()) at_ = mark;
        }
        auto node = std::make_shared<Node>();
        // Only the scanned characters reach strtod, so forms it would also take, such as "inf" or
        // hexadecimal, are refused.
        node->number = std::strtod(text_.substr(start, at_ - start).c_str(), nullptr);
        return node;
    }

    const std::string& text_;
    std::size_t at_ = 0;
    std::size_t nodes_ = 0;
};

// Follows the children without checking them, relying on the parser to give each operator the
// operands it needs.
double evaluate(const Node& node) {
    switch (node.op) {
        case 0:
            return node.number;
        case 'n':
            return -evaluate(*node.left);
        case '+':
            return evaluate(*node.left) + evaluate(*node.right);
        case '-':
            return evaluate(*node.left) - evaluate(*node.right);
        case '*':
            return evaluate(*node.left) * evaluate(*node.right);
        case '/':
            return evaluate(*node.left) / evaluate(*node.right);
        case '^':
            return std::pow(evaluate(*node.left), evaluate(*node.right));
    }
    return 0;
}

}  // namespace

NSExpression::NSExpression(std::string format, std::shared_ptr<const Node> root)
    : format_(std::move(format)), root_(std::move(root)) {}

std::shared_ptr<NSExpression> NSExpression::expressionWithFormat(const std::string& format) {
    NodePointer root = Parser(format).parse();
    // Stopping here keeps a null root out of the expression, which expressionValueWithObject would
    // dereference.
    if (!root) {
        NSLog("Unable to parse the format string \"%@\"", {format});
        return nullptr;
    }
    return std::make_shared<NSExpression>(format, std::move(root));
}

Value NSExpression::expressionValueWithObject(const Value& /*object*/) const {
    return Value(evaluate(*root_));
}

}  // namespace foundation
