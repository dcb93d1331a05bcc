// SPDX-License-Identifier: UNLICENSED
pragma solidity 0.8.28;

// Names the market it made, as the market's own factory does.
contract TestFactory {
    address public market;

    function setMarket(address newMarket) external {
        market = newMarket;
    }
}
