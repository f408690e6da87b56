/*
 * Compiles an equation over A to E with muParser and evaluates it repeatedly. setText builds a
 * parser bound to the object's own variables and makes a trial evaluation; evaluate then only
 * refreshes those variables. Errors are kept as state and give NaN, and parser exceptions do not
 * leave either method.
 */
#include "functions/FunctionEquation.h"

#include <QCoreApplication>

#include <muParser.h>

#include <limits>

namespace functionequation {

constexpr double kNoResult = std::numeric_limits<double>::quiet_NaN();
const char* const kVariableNames[FunctionEquation::VariableCount] = {"A", "B", "C", "D", "E"};

} // namespace functionequation

FunctionEquation::FunctionEquation() = default;

FunctionEquation::~FunctionEquation() = default;

void FunctionEquation::fail(const QString& why, int at)
{
    failed = true;
    message = why;
    position = at;
}

bool FunctionEquation::setText(const QString& text)
{
    // A refused text is remembered too, so repeated calls with it return false without parsing
    // again.
    if (parsed && text == parsedText)
        return !failed;
    parsed = true;
    parsedText = text;
    failed = false;
    message.clear();
    position = -1;
    // Exactly 1000 UTF-16 units still pass; 1001 are refused. An earlier parser stays in place
    // here, so evaluate must test failed as well.
    if (text.size() > MaxTextLength) {
        fail(QCoreApplication::translate("FunctionEquation", "The equation is longer than %1 characters")
                 .arg(MaxTextLength),
             MaxTextLength);
        return false;
    }
    if (text.trimmed().isEmpty()) {
        fail(QCoreApplication::translate("FunctionEquation", "The equation is empty"), 0);
        return false;
    }
    try {
        // A new parser starts without the old text's state. It keeps pointers into variables,
        // which is one reason the object must not be copied.
        parser = std::make_unique<mu::Parser>();
        // Only A..E exist; without a variable factory any other name is an error.
        for (int i = 0; i < VariableCount; ++i)
            parser->DefineVar(functionequation::kVariableNames[i], &variables[i]);
        parser->SetExpr(text.toStdString());
        // The first evaluation parses; it must not depend on leftovers of an earlier text.
        for (double& v : variables)
            v = 1.0;
        parser->Eval();
    } catch (const mu::Parser::exception_type& error) {
        fail(QString::fromStdString(error.GetMsg()), error.GetPos());
    } catch (...) {
        fail(QCoreApplication::translate("FunctionEquation", "The equation cannot be evaluated"), -1);
    }
    return !failed;
}

double FunctionEquation::evaluate(const double* values)
{
    if (failed || !parser)
        return functionequation::kNoResult;
    // Copied anew each time, because an assignment in the equation may have overwritten them.
    for (int i = 0; i < VariableCount; ++i)
        variables[i] = values[i];
    try {
        return parser->Eval();
    } catch (...) {
        return functionequation::kNoResult;
    }
}

bool FunctionEquation::check(const QString& text, QString* messageOut, int* positionOut)
{
    FunctionEquation equation;
    const bool ok = equation.setText(text);
    if (messageOut)
        *messageOut = equation.errorMessage();
    if (positionOut)
        *positionOut = equation.errorPosition();
    // Inverted: true means the text has an error.
    return !ok;
}
