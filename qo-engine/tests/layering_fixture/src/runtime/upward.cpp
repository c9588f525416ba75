// A runtime file that reaches up into the model layer: the layering check refuses it.
#include "qo/model/pack.hpp"
