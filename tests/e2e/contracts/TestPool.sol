// SPDX-License-Identifier: UNLICENSED
pragma solidity 0.8.28;

// Quotes sales of a pack's token at a price per whole token (18 decimals) that tests set.
contract TestPool {
    mapping(address => uint256) public weiPerToken;

    function setPrice(address token, uint256 weiPerWholeToken) external {
        weiPerToken[token] = weiPerWholeToken;
    }

    function quoteSell(address token, uint256 tokensIn) external view returns (uint256) {
        return tokensIn * weiPerToken[token] / 1e18;
    }
}
