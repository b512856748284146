// The player's steering and motion.
#pragma once

void MoverZampi();
