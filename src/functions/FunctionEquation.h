#pragma once
// The equation of a user function: an arithmetic expression over the operands
// A to E (comparisons, logic, "?:", "^" as power and the usual functions). The
// grammar is closed: no other names exist, and nothing in the text reaches a
// script engine or a shell. The text is parsed once; each evaluation copies
// the operand values into the parser's own variables, so an assignment in the
// text changes nothing outside one evaluation.

#include <QString>

#include <memory>

namespace mu {
class Parser;
}

class FunctionEquation
{
public:
    // Longer texts are refused.
    static constexpr int MaxTextLength = 1000;
    static constexpr int VariableCount = 5;

    FunctionEquation();
    ~FunctionEquation();
    FunctionEquation(const FunctionEquation&) = delete;
    FunctionEquation& operator=(const FunctionEquation&) = delete;

    // Parses the text unless it is the one already parsed; false when it has an error.
    bool setText(const QString& text);
    const QString& text() const { return parsedText; }
    bool hasError() const { return failed; }
    // The parser's message and the 0-based position in the text (-1 when none).
    const QString& errorMessage() const { return message; }
    int errorPosition() const { return position; }

    // The value for operands A..E (values[0..4]); NaN when the text has an error
    // or cannot be evaluated.
    double evaluate(const double* values);

    // Checks a text with the same parser; false when it parses and evaluates.
    static bool check(const QString& text, QString* messageOut, int* positionOut);

private:
    void fail(const QString& why, int at);

    std::unique_ptr<mu::Parser> parser;
    double variables[VariableCount] = {0.0, 0.0, 0.0, 0.0, 0.0};
    QString parsedText;
    bool parsed = false;
    bool failed = true;
    QString message;
    int position = -1;
};
