/*
 * Declares Lower() for the lower layer; its test support includes it.
 */
#pragma once
int Lower();
