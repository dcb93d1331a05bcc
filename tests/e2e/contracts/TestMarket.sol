// SPDX-License-Identifier: UNLICENSED
pragma solidity 0.8.28;

interface IEntropyFee {
    function fee() external view returns (uint256);
}

// The market's five trade functions. Buys pay the pot, openings pay the entropy fee; every trade
// leaves an event so a test sees what was mined. The contracts it pays are kept in storage, not
// as immutables, so that its deployed code is the compiler's runtime code as it stands.
contract TestMarket {
    address public entropy;
    address public pot;
    uint256 public openings;

    event Bought(address buyer, uint256 dropId, uint8 count, uint256 paid);
    event Opened(address buyer, uint256 dropId, uint8 count, uint256 opening);
    event SoldSealed(address seller, uint256 dropId, uint8 count, address recipient);
    event SoldCard(address seller, uint256 cardId, address recipient);

    constructor(address entropy_, address pot_) {
        entropy = entropy_;
        pot = pot_;
    }

    function openSealed(uint256 dropId, uint8 count, uint256 minBonusReserve, uint256 minOpeningProceeds,
                        uint256 deadline) external payable returns (uint256) {
        minBonusReserve;
        minOpeningProceeds;
        require(block.timestamp <= deadline, "expired");
        _payEntropy(msg.value);
        return _open(dropId, count);
    }

    function buySealed(uint256 dropId, uint8 count, uint256 maxEthIn, uint256 deadline) external payable {
        require(block.timestamp <= deadline, "expired");
        require(msg.value <= maxEthIn, "too much");
        _pay(pot, msg.value);
        emit Bought(msg.sender, dropId, count, msg.value);
    }

    function buyAndOpen(uint256 dropId, uint8 count, uint256 maxEthIn, uint256 minBonusReserve,
                        uint256 deadline) external payable returns (uint256) {
        minBonusReserve;
        require(block.timestamp <= deadline, "expired");
        uint256 fee = IEntropyFee(entropy).fee();
        require(msg.value >= fee && msg.value - fee <= maxEthIn, "wrong value");
        _payEntropy(fee);
        _pay(pot, msg.value - fee);
        emit Bought(msg.sender, dropId, count, msg.value - fee);
        return _open(dropId, count);
    }

    function sellSealed(uint256 dropId, uint8 count, uint256 minProceeds, uint256 deadline, address recipient)
        external {
        minProceeds;
        require(block.timestamp <= deadline, "expired");
        emit SoldSealed(msg.sender, dropId, count, recipient);
    }

    function sell(uint256 cardId, uint256 minEthOut, uint256 maxTokenIn, uint256 deadline, address recipient)
        external {
        minEthOut;
        maxTokenIn;
        require(block.timestamp <= deadline, "expired");
        emit SoldCard(msg.sender, cardId, recipient);
    }

    function _payEntropy(uint256 amount) private {
        require(amount >= IEntropyFee(entropy).fee(), "fee");
        _pay(entropy, amount);
    }

    function _open(uint256 dropId, uint8 count) private returns (uint256) {
        openings += 1;
        emit Opened(msg.sender, dropId, count, openings);
        return openings;
    }

    function _pay(address to, uint256 amount) private {
        (bool sent, ) = to.call{value: amount}("");
        require(sent, "payment");
    }
}
