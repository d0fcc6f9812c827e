// The formula calculator behind the numeric input fields: a field accepts an
// arithmetic expression ("SIN(30)*2", "10+%") instead of a plain number.
//
// Grammar (our own evaluator):
//   expr    := term (("+" | "-") term)*
//   term    := unary (("*" | "/") unary)*
//   unary   := ("+" | "-") unary | power
//   power   := primary ("^" unary)?          right-associative, binds tighter than unary minus
//   primary := number | constant | function "(" expr ")" | "(" expr ")"
//   number  := digits [sep digits] [("E" | "e") [sign] digits] | sep digits ...
// Names are matched without regard to case, except that "e" alone is the
// constant and "E" inside a number the exponent. Blanks are allowed between
// tokens. The decimal separator is the user's (FormatSettings); "." and ","
// are both read as it.
// Functions: SIN COS TG CTG ASIN ACOS ATG ACTG (degrees), SQR SQRT EXP LN LG
// RAD DEG ABS. Constants: PI, e.
#pragma once

#include <QString>

// Evaluates Text; the first "%" stands for Base. True and Value set on success;
// False with Value unchanged for a blank or malformed text and for a result
// that is not a finite number (division by zero, logarithm of a negative ...).
bool CalcFormula(const QString &Text, double &Value, double Base);
// CalcFormula(Text, Value, 0): the entry the input fields use.
bool TryCalcFormula(const QString &Text, double &Value);
// True when Text evaluates; otherwise ErrorCode := 405 and False.
bool CheckFormula(const QString &Text, int &ErrorCode);
